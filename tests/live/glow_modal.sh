#!/usr/bin/env bash
# A job with the busy cursor (the demo's push button, run with --busy=FILE,
# starts a worker thread that waits until FILE exists). While it runs: the
# pointer over both windows shows X's "watch" cursor; covered and uncovered
# windows are painted again; clicks, drags and keys reach no window; a close
# request reaches its window at once, and the job goes on. Afterwards: the
# cursor is as before, and nothing of the held input arrives.
#   glow_modal.sh GLOW_DEMO X_PROBE CLOSE_WINDOW
source "$(dirname "$0")/lib.sh"
demo=$1 probe=$2 close_window=$3
live_begin
# No cursor themes: the core cursors, which are not animated, so that one
# reading of the busy cursor matches another.
export XCURSOR_PATH=$tmp/no-cursor-themes

"$demo" --busy="$tmp/release" >"$tmp/out" 2>"$tmp/err" &
pid=$!
LIVE_PIDS+=($pid)
palette=$(live_wait_window "glow demo" 10 261x252)
canvas=$(live_wait_window "glow demo canvas")

wait_line() {
  live_until 10 grep -q -- "$1" "$tmp/out" ||
    live_fail "no line '$1'; output: $(tr '\n' '|' <"$tmp/out")"
}
rect() { awk -v n="$1" '$1 == "layout" && $2 == n { print $3, $4, $5, $6 }' "$tmp/out"; }
cursor_is() { cursor=$("$probe" cursor); [ "$cursor" = "$1" ]; }
expect_cursor() {  # WINDOW WHAT EXPECTED
  xdotool mousemove --window "$1" 20 20
  live_until 5 cursor_is "$3" || live_fail "cursor over the $2 is $cursor, expected $3"
}

# The canvas clears to (0.2, 0.2, 0.4); the palette's label area is drawn text.
canvas_painted() {
  live_screenshot "$canvas" "$tmp/canvas.png"
  live_colour_near "$(live_pixel "$tmp/canvas.png" 100 75)" "51 51 102" 2
}
palette_label() {  # FILE: the palette's top 40 rows
  live_screenshot "$palette" "$tmp/palette-full.png"
  convert "$tmp/palette-full.png" -crop 258x40+0+0 +repage "$1"
}
palette_painted() {
  palette_label "$tmp/label-now.png"
  [ "$(compare -metric AE "$tmp/label-before.png" "$tmp/label-now.png" null: 2>&1 || true)" = 0 ]
}
wait_painted() {  # WHEN
  live_until 5 canvas_painted || live_fail "$1: the canvas was not painted again"
  live_until 5 palette_painted || live_fail "$1: the palette was not painted again"
}

wait_line '^layout palette '
live_until 5 canvas_painted || live_fail "the canvas never showed its colour"
palette_label "$tmp/label-before.png"
watch=$("$probe" watch-cursor)
xdotool mousemove --window "$canvas" 20 20
sleep 0.2
normal=$("$probe" cursor)
[ "$normal" != "$watch" ] || live_fail "the normal cursor already looks like the watch"

read -r bx by bw bh <<<"$(rect button)"
xdotool mousemove --window "$palette" $((bx + bw / 2)) $((by + bh / 2)) click 1
wait_line '^button$'

# The wait runs until the release file is made.
expect_cursor "$canvas" canvas "$watch"
expect_cursor "$palette" palette "$watch"

# Covered, then uncovered: both windows are painted again while the wait runs.
"$probe" cover 0 0 700 300 300
wait_painted "after a cover"
"$probe" cover 0 0 700 300 300
wait_painted "after a second cover"

# Held input: a click and a drag in the canvas, a click on the check box,
# keys; and a close request for the canvas.
read -r cx cy cw ch <<<"$(rect checkbox)"
xdotool mousemove --window "$canvas" 50 60 click 1
xdotool mousemove --window "$canvas" 50 60 mousedown 1 mousemove --window "$canvas" 90 80 mouseup 1
xdotool mousemove --window "$palette" $((cx + 6)) $((cy + ch / 2)) click 1
xdotool mousemove --window "$canvas" 50 60 key a
# Keys to the palette, whose button has the focus since its press: Return on
# it, End on the linear slider, Space on the box.
xdotool mousemove --window "$palette" 5 5 key Return key shift+Tab key End key shift+Tab key space
"$close_window" "$canvas"
wait_line '^canvas closed$'
live_wait_gone --onlyvisible --name '^glow demo canvas$'
kill -0 "$pid" 2>/dev/null || live_fail "the program ended during the job"
[ ! -e "$tmp/release" ] || live_fail "the job ended early"

touch "$tmp/release"
wait_line '^busy done$'
expect_cursor "$palette" palette "$normal"
got=$(grep -v '^layout' "$tmp/out" | tr '\n' '|')
[ "$got" = "button|canvas closed|canvas destroyed|busy done|" ] ||
  live_fail "events after the button: '$got'"

# Input goes through again.
xdotool mousemove --window "$palette" $((cx + 6)) $((cy + ch / 2)) click 1
wait_line '^checkbox 1$'
echo "glow modal: all checks passed (watch cursor $watch, normal $normal)"
