#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Velmora and either starts it or runs
# every test. The configurations are the presets of CMakePresets.json.
#   ./build.sh run [OPTION...]   build the program alone and start it
#   ./build.sh test              build everything and run every test
set -euo pipefail

cd "$(dirname "$0")"
mode="${1:-}"
shift || true
case "$mode" in
run | test) ;;
*)
    echo "usage: $0 run [OPTION...] | test" >&2
    exit 2
    ;;
esac

# What the program needs to build and run: Qt, its X11 platform plugin, the
# SVG plugins (to render the window icon at build time), and the fonts the
# windows ask for.
packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-qpa-plugins libgl-dev libqt6svg6
    qt6-charts-dev libqt6opengl6-dev libqt6sql6-sqlite libqt6sql6-psql libpq-dev
    qtkeychain-qt6-dev
    fonts-liberation2 fonts-unfonts-core fonts-urw-base35 fonts-dejavu-core
)
# The tests, the benchmarks, the sanitizers, the fuzzer, the checks of the
# desktop entry and metadata, and the Debian package's tools.
if [ "$mode" = test ]; then
    packages+=(
        libgtest-dev libgmock-dev libbenchmark-dev libx11-dev
        xvfb xauth clang-14 libclang-rt-14-dev valgrind
        desktop-file-utils appstream dpkg-dev file
        postgresql-15 postgresql-client-15 postgresql-common util-linux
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

echo "== Build"
cmake --preset release
cmake --build --preset release --parallel "$jobs"

echo "== Tests, with the desktop entry, the metadata and the Debian package"
ctest --preset release --parallel "$jobs"

echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset sanitize
cmake --build --preset sanitize --parallel "$jobs"
ctest --preset sanitize --parallel "$jobs"

echo "== Fuzzing the regional settings and the time text"
cmake --preset fuzz
cmake --build --preset fuzz --parallel "$jobs"
corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
cp fuzz/corpus/* "$corpus"/
build-fuzz/fuzz/settings_fuzzer -max_total_time="${VELMORA_FUZZ_SECONDS:-60}" -max_len=512 \
    -rss_limit_mb=4096 -print_final_stats=1 "$corpus"

echo "== Fuzzing the reading of passage files"
passage_corpus="$(mktemp -d)"
trap 'rm -rf "$corpus" "$passage_corpus"' EXIT
cp fuzz/passages-corpus/* "$passage_corpus"/
build-fuzz/fuzz/passages_fuzzer -max_total_time="${VELMORA_FUZZ_SECONDS:-60}" -max_len=2048 \
    -rss_limit_mb=4096 -print_final_stats=1 "$passage_corpus"
echo "Fuzzing found no failure."
