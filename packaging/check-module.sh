#!/usr/bin/env bash
# Checks that the program can load one of its modules: every symbol the
# module needs is exported by the program, defined by a module loaded
# before it, or found in a library the module links, and the module
# exports its entry. The modules take most of their code from the program,
# and the dynamic linker would otherwise report a missing symbol only when
# the module is first loaded, in the middle of play.
#
#   packaging/check-module.sh PROGRAM MODULE ENTRY [EARLIER_MODULE...]
set -euo pipefail

if [ $# -lt 3 ]; then
    echo "usage: $0 PROGRAM MODULE ENTRY [EARLIER_MODULE...]" >&2
    exit 2
fi
program="$1"
module="$2"
entry="$3"
shift 3
earlier=("$@")
for f in "$program" "$module" "${earlier[@]}"; do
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
# What the program exports, what the modules before it define, and what
# the module's libraries (the dynamic linker among them) define.
libraries="$(ldd "$module" | awk '$2 == "=>" && $3 ~ /^\// { print $3 } $1 ~ /^\// { print $1 }')"
for f in "$program" "${earlier[@]}" $libraries; do
    nm -D --defined-only "$f" | awk '{ sub(/@.*/, "", $3); print $3 }'
done | sort -u >"$work/defined"

missing="$(comm -23 "$work/needed" "$work/defined")"
if [ -n "$missing" ]; then
    echo "FAIL: $module needs symbols that neither $program, the modules loaded before it nor its libraries define:" >&2
    echo "$missing" | c++filt | sed 's/^/    /' >&2
    exit 1
fi
if ! nm -D --defined-only "$module" | grep -q " T $entry\$"; then
    echo "FAIL: $module does not export $entry" >&2
    exit 1
fi
echo "$module: every symbol it needs is found"
