#!/usr/bin/env bash
# Frames drawn per second on a walk through the village (bench/village_walk.scn, 30 s of game
# time) at 1280x720 under a virtual display, uncapped: OpenGL (Mesa's llvmpipe here) and the
# software renderer, at the Low and Good presets, each RUNS times in turn; then the simulation's
# own cost of a frame for comparison.
#   bench/draw_fps.sh [BUILD_DIR] [RUNS]
# Each run prints its median frame rate, the 95th percentile and the longest picture after the
# first second, the draw calls and triangles of a picture of the village, and the game's peak
# memory; each renderer and preset then the median of its runs' frame rates and the longest
# picture of all. The machine's load is printed before and after: the figures move with it.
set -euo pipefail
build=${1:-build}
runs=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
walk="$here/village_walk.scn"
store=$(mktemp -d)
trap 'rm -rf "$store"' EXIT
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

# One run: a renderer, the stored graphics preset (1 Low, 3 Good) and the run's number. Writes
# the game's statistics and its peak memory into $store/NAME.out. Another virtual display
# taking the same number makes the game fall back to the software renderer: such a run is
# made again.
draw() {
    local name="$1-$2-$4" tries=0
    while :; do
        rm -f "$store/$name.sqlite3"
        "$build/village" prefs set --store "$store/$name.sqlite3" SvGraphic "$2" > /dev/null
        xvfb-run -a -n $((300 + RANDOM % 4000)) -s "-screen 0 1280x720x24" bash -c \
            '"$0" play $1 --scenario "$4" --stats --uncapped --store "$2" > "$3.out" 2> "$3.err" &
             pid=$!; peak=0
             while kill -0 $pid 2> /dev/null; do
                 for p in $pid $(pgrep -P $pid); do
                     kb=$(awk "/VmHWM/ {print \$2}" /proc/$p/status 2> /dev/null || echo 0)
                     [ "${kb:-0}" -gt "$peak" ] && peak=$kb
                 done
                 sleep 0.5
             done
             echo "peak memory $((peak / 1024)) MB" >> "$3.out"' \
            "$build/village" "$3" "$store/$name.sqlite3" "$store/$name" "$walk"
        if [ -n "$3" ] || ! grep -q "software renderer" "$store/$name.err"; then break; fi
        tries=$((tries + 1))
        if [ $tries -ge 3 ]; then
            echo "$1, preset $2, run $4: no OpenGL in three tries" >&2
            break
        fi
    done
    echo "$1, preset $2, run $4: $(grep -v -E 'passed|^drawn|^last' "$store/$name.out" | tr '\n' ';')"
}

# The median of the runs' frame rates and the longest picture of them all.
summary() {
    local fps longest
    fps=$(sed -n 's/.*median [0-9.]* ms (\([0-9.]*\) fps).*/\1/p' "$store/$1-$2"-*.out | sort -n |
          awk '{a[NR] = $1} END {if (NR) print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2)}')
    longest=$(sed -n 's/.*longest \([0-9.]*\) ms.*/\1/p' "$store/$1-$2"-*.out | sort -n | tail -1)
    echo "== $1, preset $2: median of $runs runs ${fps:-?} fps, longest picture ${longest:-?} ms"
}

for r in $(seq 1 "$runs"); do
    draw opengl 1 "" "$r"
    draw opengl 3 "" "$r"
    draw software 1 --software "$r"
    draw software 3 --software "$r"
done
summary opengl 1
summary opengl 3
summary software 1
summary software 3
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -x "$build/village_bench" ]; then
    "$build/village_bench" --benchmark_filter='Frame' --benchmark_min_time=0.2 2>/dev/null |
        grep -E '^BM_' || true
fi
