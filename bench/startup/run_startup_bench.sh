#!/usr/bin/env bash
# Runs the start-up benchmark on a private Xvfb: the program against the bare
# Qt window (bare_window), which is the floor any Qt Widgets program pays,
# and against a window that shows the main window's ten designed faces as
# plain labels (designed_faces_window), the floor of the designed fonts.
#
#   bench/startup/run_startup_bench.sh [BUILD_DIR] [--runs N]
#
# BUILD_DIR is the CMake build folder (default: build/ beside bench/). While
# BUILD_DIR/app/velmora is not built yet, bare_window runs against itself,
# which shows how much two identical programs differ from run to run.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="$here/../../build"
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
    build="$1"
    shift
fi
build="$(cd "$build" && pwd)"

bench="$build/bench/startup/startup_bench"
floor="$build/bench/startup/bare_window"
faces="$build/bench/startup/designed_faces_window"
program="$build/app/velmora"
for f in "$bench" "$floor" "$faces"; do
    if [ ! -x "$f" ]; then
        echo "missing $f; build it with: cmake --build $build --target startup_bench" \
             "bare_window designed_faces_window" >&2
        exit 1
    fi
done
if [ ! -x "$program" ]; then
    echo "note: $program is not built; timing bare_window against itself" >&2
    program="$floor"
fi

# Start Xvfb on the first free display from :97 on. A display is taken when
# its lock file or socket exists; if another server grabs the number between
# the check and the start, Xvfb exits and the next number is tried.
xvfb_pid=""
stop_xvfb() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
}
trap stop_xvfb EXIT

server_answers() {
    if command -v xdpyinfo >/dev/null; then
        DISPLAY=":$1" xdpyinfo >/dev/null 2>&1
    else
        [ -S "/tmp/.X11-unix/X$1" ]
    fi
}

display=""
for n in $(seq 97 140); do
    if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then
        continue
    fi
    # -noreset: by default the server resets each time its last client
    # disconnects, and refuses connections meanwhile.
    Xvfb ":$n" -nolisten tcp -noreset -screen 0 1280x1024x24 >/dev/null 2>&1 &
    xvfb_pid=$!
    # Up to 10 s for the server to accept connections.
    for _ in $(seq 100); do
        if ! kill -0 "$xvfb_pid" 2>/dev/null; then
            break
        fi
        if server_answers "$n"; then
            display=":$n"
            break
        fi
        sleep 0.1
    done
    if [ -n "$display" ]; then
        break
    fi
    stop_xvfb
    xvfb_pid=""
done
if [ -z "$display" ]; then
    echo "could not start Xvfb on any display from :97 to :140" >&2
    exit 1
fi

# The children must draw on this X server, not offscreen or on Wayland.
export DISPLAY="$display"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

"$bench" "$@" "$program" "$floor" "$faces"
