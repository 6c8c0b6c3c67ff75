#!/usr/bin/env bash
# Frames drawn per second of the village at 1280x720 under a virtual display, uncapped: free play
# with the main menu over the village, OpenGL (Mesa's llvmpipe here) and the software renderer, each for
# SECONDS of game time; then the simulation's own cost of a frame for comparison.
#   bench/draw_fps.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=${1:-build}
seconds=${2:-8}
store=$(mktemp -d)
trap 'rm -rf "$store"' EXIT
# One run: a renderer and the stored graphics preset (1 Low, 3 Good: quality 5, shadows). Prints
# the frames a second, what the last picture drew (objects, draw calls, triangles) and the peak
# memory of the game's process.
draw() {
    "$build/village" prefs set --store "$store/$1-$2.sqlite3" SvGraphic "$2" > /dev/null
    xvfb-run -a -n $((300 + $$ % 1000)) -s "-screen 0 1280x720x24" bash -c \
        '"$0" play $1 --stats --uncapped --store "$2" --quit-at "$3" > "$4.out" 2> /dev/null &
         pid=$!; peak=0
         while kill -0 $pid 2> /dev/null; do
             for p in $pid $(pgrep -P $pid); do
                 kb=$(awk "/VmHWM/ {print \$2}" /proc/$p/status 2> /dev/null || echo 0)
                 [ "${kb:-0}" -gt "$peak" ] && peak=$kb
             done
             sleep 0.5
         done
         echo "peak memory $((peak / 1024)) MB" >> "$4.out"' \
        "$build/village" "$3" "$store/$1-$2.sqlite3" "$seconds" "$store/$1-$2"
    echo "$1, graphics preset $2: $(grep -v passed "$store/$1-$2.out" | tr '\n' ';')"
}
draw opengl 1 ""
draw opengl 3 ""
draw software 1 --software
draw software 3 --software
if [ -x "$build/village_bench" ]; then
    "$build/village_bench" --benchmark_filter='Frame' --benchmark_min_time=0.2 2>/dev/null |
        grep -E '^BM_' || true
fi
