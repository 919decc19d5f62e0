# shellcheck shell=bash
# Sourced by the package checks (check-package.sh, check-lintian.sh): the
# steps both take before they look at the package.

# need_tools CHECK TOOL...: exits 77 (skipped), naming the tool and CHECK,
# when one of the tools is not installed.
need_tools() {
    local check="$1" tool
    shift
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "$tool is not installed; skipping the $check"
            exit 77
        fi
    done
}

# make_work_folder: sets `work` to a new temporary folder, removed at exit.
make_work_folder() {
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
}

# make_package BUILD_DIR OUT_DIR: makes the Debian package of a build folder
# with CPack in OUT_DIR, its output in "$work/cpack.log"; shows that output
# and exits 1 when CPack fails.
make_package() {
    cpack --config "$1/CPackConfig.cmake" -G DEB -B "$2" >"$work/cpack.log" 2>&1 || {
        cat "$work/cpack.log" >&2
        exit 1
    }
}
