#!/usr/bin/env bash
# Makes the Debian package of a build folder with CPack and checks it with
# lintian, Debian's own package checker: any error or warning fails, and so
# does any informational or pedantic tag that packaging/lintian-accepted
# does not give a reason for.
#
#   packaging/check-lintian.sh BUILD_DIR
#
# Exits 77 (skipped) when lintian or the Debian packaging tools are not
# installed.
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
build="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
accepted="$here/lintian-accepted"

# shellcheck source=SCRIPTDIR/package-for-check.sh
. "$here/package-for-check.sh"
need_tools "lintian check" cpack lintian dpkg-shlibdeps file
make_work_folder
make_package "$build" "$work"
deb="$(ls "$work"/velmora_*.deb)"

# Every tag, informational and pedantic ones too; lintian's own exit status
# is not relied on, the tags are read.
lintian --display-info --pedantic --tag-display-limit 0 "$deb" \
    >"$work/tags" 2>"$work/lintian.err" || true
cat "$work/tags"
if grep -v "running with root privileges" "$work/lintian.err" | grep -q .; then
    cat "$work/lintian.err" >&2
fi
# A line of lintian's is "E: velmora: tag [context]".
if ! grep -Eq '^[EWIPXO]: |^N: ' "$work/tags" && [ -s "$work/tags" ]; then
    echo "FAIL: lintian's output is not in the form expected" >&2
    exit 1
fi

failures=0
while read -r severity _ tag _; do
    tag="${tag%%:*}"
    case "$severity" in
    E: | W:)
        echo "FAIL: lintian reports $severity $tag" >&2
        failures=$((failures + 1))
        ;;
    I: | P: | X:)
        if ! grep -Eq "^$tag: .+" "$accepted"; then
            echo "FAIL: lintian reports $severity $tag, which $accepted gives no reason for" >&2
            failures=$((failures + 1))
        fi
        ;;
    esac
done <"$work/tags"

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "lintian finds no error and no warning in $(basename "$deb")."
