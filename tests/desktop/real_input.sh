#!/usr/bin/env bash
# Plays the desktop game with real X input under the virtual display this runs in (xvfb-run),
# as a player would, and leaves what the game recorded. Usage:
#   real_input.sh VILLAGE_BIN DIR CASE
# CASE: look (openbox; the mouse turns the view, Escape frees it), resize (openbox; the window
# made smaller, a button clicked where the new layout puts it), hold (no window manager; W held
# for two seconds), resolution (openbox; the settings page's Resolution button clicked, the
# window's size then in DIR/size.txt), fit (openbox, drawn with OpenGL; the window moved to
# the screen's bottom right corner, then Resolution clicked twice: 800x600, moved back onto the
# screen, then 1280x720, cut to what the screen holds inside openbox's frame; the frame, then
# the window's place and size after each, as xwininfo tells them, in DIR/size.txt), signal (no
# window manager; Story clicked, then Ctrl+C's SIGINT sent to the game, its exit status in
# DIR/status.txt, or "still running" when it went on). The recording is DIR/rec.scn, the game's output DIR/out.txt.
set -u
bin=$1 dir=$2 case=$3
# PACE stretches the waits for the game to start and load (a sanitizer's build is slower).
pace=${PACE:-1}
later() { sleep "$(awk "BEGIN { print $1 * $pace }")"; }
store=$dir/store.sqlite3
rm -f "$store" "$dir/rec.scn"
"$bin" prefs --store "$store" set SvPanelStarttxt 1 >/dev/null
wm=
if [ "$case" != hold ] && [ "$case" != signal ]; then
    openbox >/dev/null 2>&1 &
    wm=$!
    sleep 1
fi
renderer=--software
[ "$case" = fit ] && renderer=
"$bin" play $renderer --window 640x360 --store "$store" --record "$dir/rec.scn" \
    --quit-at "$(awk "BEGIN { print ${QUIT_AT:-12} * $pace }")" >"$dir/out.txt" 2>&1 &
game=$!
# A loaded machine may take a while to start the game; without its window there is nothing to
# do (import with no window would wait for a click on one).
for _ in $(seq 150); do
    win=$(xdotool search --name '^Village$' 2>/dev/null | head -1)
    [ -n "$win" ] && break
    later 0.2
done
if [ -z "$win" ]; then
    echo "real_input.sh: no game window" >>"$dir/out.txt"
    kill "$game" 2>/dev/null
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    exit 0
fi
# The main menu is drawn when the Story button's orange is at (320, 78) of the window.
drawn() {
    local px
    px=$(import -window "$win" -crop 1x1+320+78 +repage -depth 8 txt:- 2>/dev/null | tail -1)
    [[ $px =~ \(([0-9]+),([0-9]+),([0-9]+) ]] || return 1
    [ "${BASH_REMATCH[1]}" -gt 100 ] && [ "${BASH_REMATCH[1]}" -gt $((BASH_REMATCH[3] + 50)) ]
}
for _ in $(seq 100); do
    drawn && break
    later 0.2
done
later 0.5
mark() { echo "mark $1" >>"$dir/marks.txt"; }
case $case in
look)
    xdotool mousemove --window "$win" 320 78 click 1 # Story
    later 5                                          # the loading card goes
    for _ in 1 2 3 4 5; do
        xdotool mousemove_relative -- 30 0
        sleep 0.1
    done
    sleep 0.5
    xdotool key Escape
    sleep 0.5
    for _ in 1 2 3 4 5; do
        xdotool mousemove_relative -- 30 0
        sleep 0.1
    done
    ;;
resize)
    xdotool windowsize "$win" 400 300
    later 1.5
    # Story heads the main menu: at (640, 157) of the canvas, which fills 400x225 of the window
    # now, 37 pixels down.
    xdotool mousemove --window "$win" 200 86 click 1
    ;;
resolution)
    # The canvas fills the 640x360 window at half its size: Settings, the second page, then
    # Resolution, which makes the window the next size, 800x600.
    xdotool mousemove --window "$win" 274 131 click 1
    later 1
    xdotool mousemove --window "$win" 320 207 click 1
    later 1
    xdotool mousemove --window "$win" 455 85 click 1
    later 2
    xdotool search --name '^Village$' getwindowgeometry %@ >"$dir/size.txt"
    ;;
fit)
    # Waits for the window to be width x height; its place and size then into size.txt.
    sized() {
        for _ in $(seq 100); do
            win=$(xdotool search --name '^Village$' 2>/dev/null | head -1)
            [ -n "$win" ] && xwininfo -id "$win" | grep -q "Width: $1\$" &&
                xwininfo -id "$win" | grep -q "Height: $2\$" && break
            later 0.1
        done
        [ -n "$win" ] && xwininfo -id "$win" | grep -E 'Absolute|Width|Height' >>"$dir/size.txt"
    }
    # openbox's frame: left, right, top, bottom.
    IFS=, read -r fl fr ft fb < <(xprop -id "$win" _NET_FRAME_EXTENTS | cut -d= -f2 | tr -d ' ')
    printf 'frame:%s\n' "$fl" "$fr" "$ft" "$fb" >"$dir/size.txt"
    xdotool windowmove "$win" 600 330
    xdotool mousemove --window "$win" 274 131 click 1
    later 1
    xdotool mousemove --window "$win" 320 207 click 1
    later 1
    xdotool mousemove --window "$win" 455 85 click 1
    sized 800 600
    later 0.5
    # The canvas fills 800x450 of the window now, 75 pixels down.
    xdotool mousemove --window "$win" 569 181 click 1
    sized $((1280 - fl - fr)) $((720 - ft - fb))
    ;;
hold)
    xdotool mousemove --window "$win" 320 78 click 1 # Story
    later 5
    xdotool keydown w
    sleep 2
    xdotool keyup w
    ;;
signal)
    xdotool mousemove --window "$win" 320 78 click 1 # Story
    later 1
    kill -INT "$game"
    for _ in $(seq 50); do
        kill -0 "$game" 2>/dev/null || break
        later 0.1
    done
    if kill -0 "$game" 2>/dev/null; then # it took no notice
        echo "still running" >"$dir/status.txt"
        kill -KILL "$game"
    else
        wait "$game"
        echo $? >"$dir/status.txt"
    fi
    ;;
esac
wait "$game"
[ -n "$wm" ] && kill "$wm" 2>/dev/null
exit 0
