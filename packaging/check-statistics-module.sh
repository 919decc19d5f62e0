#!/usr/bin/env bash
# Checks that the program can load its statistics module: every symbol the
# module needs is exported by the program or found in a library the module
# links. The module takes most of its code from the program, and the
# dynamic linker would otherwise report a missing one only when the
# statistics are first opened.
#
#   packaging/check-statistics-module.sh PROGRAM MODULE
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 PROGRAM MODULE" >&2
    exit 2
fi
program="$1"
module="$2"
for f in "$program" "$module"; do
    if [ ! -f "$f" ]; then
        echo "FAIL: $f is missing" >&2
        exit 1
    fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Undefined and not weak: the symbols the module cannot load without.
nm -D --undefined-only "$module" | awk '$1 == "U" { sub(/@.*/, "", $2); print $2 }' \
    | sort -u >"$work/needed"
# What the program exports, and what the module's libraries define.
libraries="$(ldd "$module" | awk '$2 == "=>" && $3 ~ /^\// { print $3 }')"
for f in "$program" $libraries; do
    nm -D --defined-only "$f" | awk '{ sub(/@.*/, "", $3); print $3 }'
done | sort -u >"$work/defined"

missing="$(comm -23 "$work/needed" "$work/defined")"
if [ -n "$missing" ]; then
    echo "FAIL: $module needs symbols that neither $program nor its libraries define:" >&2
    echo "$missing" | c++filt | sed 's/^/    /' >&2
    exit 1
fi
if ! nm -D --defined-only "$module" | grep -q ' T velmora_create_statistics_window$'; then
    echo "FAIL: $module does not export velmora_create_statistics_window" >&2
    exit 1
fi
echo "$module: every symbol it needs is found"
