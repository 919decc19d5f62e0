#!/usr/bin/env bash
# Checks a built or installed velmora from the outside: its command line
# answers without a display, with the right streams and exit statuses, and
# the program starts on the offscreen platform until its main window shows.
#
#   packaging/check-program.sh PROGRAM VERSION
set -uo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 PROGRAM VERSION" >&2
    exit 2
fi
program="$1"
version="$2"
out="$(mktemp)"
err="$(mktemp)"
trap 'rm -f "$out" "$err"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    echo "  standard output:" >&2
    sed 's/^/    /' "$out" >&2
    echo "  standard error:" >&2
    sed 's/^/    /' "$err" >&2
    failures=$((failures + 1))
}

# Runs the program with no display at all: the xcb platform would abort if
# the command line needed one.
run_without_display() {
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb \
        timeout 60 "$program" "$@" >"$out" 2>"$err"
}

# arguments | exit status | pattern standard output must match (empty: must
# be empty) | pattern standard error must match (empty: must be empty)
while IFS='|' read -r arguments status stdout_pattern stderr_pattern; do
    read -r -a argv <<<"$arguments"
    run_without_display "${argv[@]}"
    got=$?
    what="velmora $arguments"
    if [ "$got" -ne "$status" ]; then
        fail "$what: exit status $got, expected $status"
        continue
    fi
    for stream in stdout stderr; do
        if [ "$stream" = stdout ]; then pattern="$stdout_pattern" file="$out"; else pattern="$stderr_pattern" file="$err"; fi
        if [ -z "$pattern" ]; then
            [ -s "$file" ] && fail "$what: unexpected $stream"
        elif ! grep -Eq -- "$pattern" "$file"; then
            fail "$what: $stream does not match /$pattern/"
        fi
    done
done <<EOF_CASES
--version|0|^Velmora ${version//./\\.}\$|
-v|0|^Velmora ${version//./\\.}\$|
--help|0|^Usage: velmora \[options\]|
-h|0|--version|
--no-such-option|2||^velmora: Unknown option 'no-such-option'
-x|2||^Run 'velmora --help' to see the options\.\$
stray|2||^velmora: Unexpected argument 'stray'
--help --no-such-option|2||Unknown option
--help|0|^  --add-players <url> <file>  |
--help|0|^  --remove-player <url> <name>  |
--database-server postgresql://eve:S3cret@db.example/class|2||PGPASSWORD
EOF_CASES

# A usage error is one line and where the options are listed, not the whole
# help; a password refused in a URL is not repeated.
for arguments in "--no-such-option" "--database-server postgresql://eve:S3cret@db.example/class" \
    "--add-players postgresql://owner:S3cret@db.example/class names.txt"; do
    read -r -a argv <<<"$arguments"
    run_without_display "${argv[@]}"
    if [ "$(wc -l <"$err")" -ne 2 ] || grep -Eq "Usage:|S3cret" "$err"; then
        fail "velmora $arguments: the usage error is not the error and the hint alone"
    fi
done

# The hidden option stays out of the help.
run_without_display --help
if grep -q -- quit-when-shown "$out"; then
    fail "--help lists the hidden option"
fi

# Qt's own options are left for Qt: -platform chooses the platform.
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb \
    timeout 60 "$program" -platform offscreen --quit-when-shown >"$out" 2>"$err"
got=$?
if [ "$got" -ne 0 ]; then
    fail "velmora -platform offscreen --quit-when-shown: exit status $got"
fi

# The program itself: it starts, shows its main window and quits.
QT_QPA_PLATFORM=offscreen timeout 60 "$program" --quit-when-shown >"$out" 2>"$err"
got=$?
if [ "$got" -ne 0 ]; then
    fail "velmora --quit-when-shown on the offscreen platform: exit status $got"
fi

# Starting loads nothing that works on a database: neither the record
# module nor Qt SQL and its drivers, which come with the first letter
# recorded or the first command that reads the record.
LD_DEBUG=files QT_QPA_PLATFORM=offscreen timeout 60 "$program" --no-record --quit-when-shown \
    >"$out" 2>"$err"
if grep -Eq "file=[^ ]*(libQt6Sql|record\.so|qsql)" "$err"; then
    fail "velmora loads a database part before its main window shows:" \
        "$(grep -Eo "file=[^ ]*(libQt6Sql|record\.so|qsql)[^ ]*" "$err" | sort -u | tr '\n' ' ')"
fi

# A program without its record module still answers what needs no
# database, and says that the module is missing for what does.
alone="$(mktemp -d)"
cp "$program" "$alone/velmora"
env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$alone/velmora" --version >"$out" 2>"$err"
got=$?
if [ "$got" -ne 0 ] || ! grep -q "^Velmora " "$out" || [ -s "$err" ]; then
    fail "velmora --version without its record module: exit status $got"
fi
env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$alone/velmora" --export - >"$out" 2>"$err"
got=$?
if [ "$got" -ne 1 ] || ! grep -q "^velmora: the record module cannot be loaded: " "$err" \
    || [ -s "$out" ]; then
    fail "velmora --export - without its record module: exit status $got"
fi
rm -rf "$alone"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) of $program failed" >&2
    exit 1
fi
echo "$program: command line and start-up as expected"
