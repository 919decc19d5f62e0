#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Velmora and either starts it, makes
# its Debian package or runs every test. The configurations are the presets
# of CMakePresets.json.
#   ./build.sh run [OPTION...]   build the program alone and start it
#   ./build.sh package           build the program alone and make
#                                build/velmora_VERSION_ARCH.deb
#   ./build.sh test              build everything and run every test
set -euo pipefail

cd "$(dirname "$0")"
mode="${1:-}"
shift || true
case "$mode" in
run | package | test) ;;
*)
    echo "usage: $0 run [OPTION...] | package | test" >&2
    exit 2
    ;;
esac

# What the program needs to build and run: Qt, its X11 platform plugin, the
# SVG plugins (to render the window icon at build time), fontconfig (whose
# configuration start-up reads on a thread of its own), the fonts the
# windows ask for, and Qt's own translations (its dialogs and buttons in the
# user's language).
packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-qpa-plugins libgl-dev libqt6svg6 qt6-svg-dev
    qt6-charts-dev libqt6opengl6-dev libqt6sql6-sqlite libqt6sql6-psql libpq-dev
    qtkeychain-qt6-dev libfontconfig-dev qt6-translations-l10n
    fonts-liberation2 fonts-unfonts-core fonts-urw-base35 fonts-dejavu-core
)
# The Debian package's tools: dpkg-shlibdeps (in dpkg-dev) finds the
# libraries the package depends on, and CPack needs file.
if [ "$mode" = package ]; then
    packages+=(dpkg-dev file)
fi
# The tests, the benchmarks, the sanitizers, the fuzzer, the checks of the
# desktop entry and metadata, and the Debian package's tools with lintian,
# Debian's package checker, which the package must pass.
if [ "$mode" = test ]; then
    packages+=(
        libgtest-dev libgmock-dev libbenchmark-dev libx11-dev libxdamage-dev
        xvfb xauth clang-14 libclang-rt-14-dev valgrind
        desktop-file-utils appstream dpkg-dev file lintian
        postgresql-15 postgresql-client-15 postgresql-common util-linux python3 sqlite3
        poppler-utils
    )
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

jobs="$(nproc)"

if [ "$mode" = run ]; then
    cmake --preset run
    cmake --build --preset run --parallel "$jobs"
    exec build/app/velmora "$@"
fi

if [ "$mode" = package ]; then
    cmake --preset run
    cmake --build --preset run --parallel "$jobs"
    cpack --preset deb
    echo "The package is $(ls build/velmora_*.deb)"
    exit 0
fi

# A stage that fails is reported and the later stages still run, so that one
# failure never hides another; the script fails at the end.
failed=()
stage() {
    local name="$1"
    shift
    if ! "$@"; then
        echo "== FAILED: $name" >&2
        failed+=("$name")
    fi
}

echo "== Build"
cmake --preset release
cmake --build --preset release --parallel "$jobs"

echo "== Tests, with the desktop entry, the metadata and the Debian package"
stage "tests" ctest --preset release --parallel "$jobs"

echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
sanitize() {
    cmake --preset sanitize &&
        cmake --build --preset sanitize --parallel "$jobs" &&
        ctest --preset sanitize --parallel "$jobs"
}
stage "sanitizer tests" sanitize

corpus="$(mktemp -d)"
passage_corpus="$(mktemp -d)"
trap 'rm -rf "$corpus" "$passage_corpus"' EXIT
fuzz() {
    echo "== Fuzzing the regional settings and the time text"
    cmake --preset fuzz &&
        cmake --build --preset fuzz --parallel "$jobs" &&
        cp fuzz/corpus/* "$corpus"/ &&
        build-fuzz/fuzz/settings_fuzzer -max_total_time="${VELMORA_FUZZ_SECONDS:-60}" -max_len=512 \
            -rss_limit_mb=4096 -print_final_stats=1 "$corpus" &&
        echo "== Fuzzing the reading of passage files" &&
        cp fuzz/passages-corpus/* "$passage_corpus"/ &&
        build-fuzz/fuzz/passages_fuzzer -max_total_time="${VELMORA_FUZZ_SECONDS:-60}" -max_len=2048 \
            -rss_limit_mb=4096 -print_final_stats=1 "$passage_corpus" &&
        echo "Fuzzing found no failure."
}
stage "fuzzing" fuzz

if [ ${#failed[@]} -gt 0 ]; then
    printf '== Failed stages: %s\n' "${failed[*]}" >&2
    exit 1
fi
echo "== Every stage passed."
