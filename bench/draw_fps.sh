#!/usr/bin/env bash
# Frames drawn per second of the village at 1280x720 under a virtual display: free play with the
# main menu over the village, OpenGL (Mesa's llvmpipe here) and the software renderer, each for
# SECONDS of game time; then the simulation's own cost of a frame for comparison.
#   bench/draw_fps.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=${1:-build}
seconds=${2:-8}
store=$(mktemp -d)
trap 'rm -rf "$store"' EXIT
# One run: a renderer and the stored graphics preset (1 Low, 3 Good: quality 5, shadows).
draw() {
    "$build/village" prefs set --store "$store/$1-$2.sqlite3" SvGraphic "$2" > /dev/null
    line=$(xvfb-run -a -s "-screen 0 1280x720x24" "$build/village" play $3 --stats \
        --store "$store/$1-$2.sqlite3" --quit-at "$seconds" 2>/dev/null | tail -1)
    echo "$1, graphics preset $2: $line"
}
draw opengl 1 ""
draw opengl 3 ""
draw software 1 --software
draw software 3 --software
if [ -x "$build/village_bench" ]; then
    "$build/village_bench" --benchmark_filter='Frame' --benchmark_min_time=0.2 2>/dev/null |
        grep -E '^BM_' || true
fi
