#!/usr/bin/env bash
# Checks the manual page against the program: the options it lists, each
# with its arguments, are exactly those --help lists, it has the sections a
# reader looks for, and groff formats it without a warning.
#
#   packaging/check-manual.sh PROGRAM MANUAL_PAGE
#
# MANUAL_PAGE may be compressed (velmora.1.gz).
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 PROGRAM MANUAL_PAGE" >&2
    exit 2
fi
program="$1"
page="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

case "$page" in
*.gz) gzip -dc "$page" >"$work/page" ;;
*) cp "$page" "$work/page" ;;
esac

# --help: a line "  -h, --help", "  --export <file>  Write ..." per option,
# the option and its arguments up to two spaces.
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" --help >"$work/help"
grep -E '^  -' "$work/help" | sed -E 's/^  //; s/  .*$//' | sort >"$work/help-options"

# The page: the line after each .TP of the OPTIONS section, its fonts
# taken out and its italic arguments written as --help writes them.
awk '/^\.SH /{ in_options = ($0 == ".SH OPTIONS") } in_options && previous == ".TP" { print } { previous = $0 }' \
    "$work/page" |
    sed -E 's/\\fI([^\\]*)\\fR/<\1>/g; s/\\f[BRIP]//g; s/\\-/-/g' | sort >"$work/page-options"

if [ ! -s "$work/help-options" ]; then
    fail "--help lists no option"
fi
if ! diff -u "$work/help-options" "$work/page-options"; then
    fail "the options of --help (-) and of the manual page (+) differ"
fi

for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES; do
    grep -qx "\.SH \"\?$section\"\?" "$work/page" || fail "the manual page has no section $section"
done
# The three readers' examples.
for reader in "A player" "A teacher" "A researcher"; do
    grep -qx "\.SS $reader" "$work/page" || fail "the manual page has no example for $reader"
done

if command -v groff >/dev/null; then
    if ! groff -man -Tutf8 -ww -z "$work/page" 2>"$work/groff" || [ -s "$work/groff" ]; then
        cat "$work/groff" >&2
        fail "groff warns about the manual page"
    fi
fi

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "The manual page lists the $(wc -l <"$work/help-options") options of --help, with their arguments."
