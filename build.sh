#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Velmora and either starts it or runs
# every test.
#   ./build.sh run    build and start the program
#   ./build.sh test   build and run every test
set -euo pipefail

cd "$(dirname "$0")"
mode="${1:-}"
case "$mode" in
run | test) ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac

packages=(
    cmake g++ make pkg-config libx11-dev
    qt6-base-dev qt6-qpa-plugins libgl-dev
    qt6-charts-dev libqt6opengl6-dev libqt6sql6-sqlite libqt6sql6-psql
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-liberation2 fonts-unfonts-core fonts-urw-base35 fonts-dejavu-core
)
if [ "$mode" = test ]; then
    packages+=(xvfb xauth clang-14 libclang-rt-14-dev valgrind)
    # The server tests start a throw-away PostgreSQL 15 of their own.
    packages+=(postgresql-15 postgresql-client-15 postgresql-common util-linux)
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
build_dir=build
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" --parallel "$jobs"

if [ "$mode" = run ]; then
    if [ -x "$build_dir/app/velmora" ]; then
        exec "$build_dir/app/velmora"
    fi
    echo "The program is not built yet." >&2
    exit 1
fi

echo "== Tests"
ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs"

echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
sanitize_dir=build-sanitize
cmake -S . -B "$sanitize_dir" -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_BUILD_BENCH=OFF
cmake --build "$sanitize_dir" --parallel "$jobs"
ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
    ctest --test-dir "$sanitize_dir" --output-on-failure --parallel "$jobs"

echo "== Fuzzing the regional settings and the time text"
fuzz_dir=build-fuzz
cmake -S . -B "$fuzz_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DVELMORA_FUZZ=ON -DVELMORA_BUILD_UI=OFF -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF
cmake --build "$fuzz_dir" --parallel "$jobs" --target settings_fuzzer
corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
cp fuzz/corpus/* "$corpus"/
"$fuzz_dir/fuzz/settings_fuzzer" -max_total_time="${VELMORA_FUZZ_SECONDS:-60}" -max_len=512 \
    -rss_limit_mb=4096 -print_final_stats=1 "$corpus"
echo "Fuzzing found no failure."
