#!/usr/bin/env bash
# GLUT's -geometry sizes and places the main window, part by part; the
# palette keeps its own size; the frame fills the window it was given.
#   app_geometry.sh VELDRUNE ASSETS_DIR
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/app_lib.sh"
veldrune=$(realpath "$1")
assets=$2
live_begin 1280x1024x24

# Starts the program in assets/ with these arguments, waits for the main
# window (WIN) and the laid-out palette, and sets GEOMETRY to the main
# window's "WxH+X+Y".
start_placed() {
  (cd "$assets" && exec "$veldrune" "$@") >"$tmp/out" 2>"$tmp/err" &
  APP_PID=$!
  APP_STDERR=$tmp/err
  LIVE_PIDS+=("$APP_PID")
  WIN=$(live_wait_window "Veldrune") || app_fail_with_state "no main window"
  live_wait_window "Cloth Controls" 10 "$APP_PALETTE_SIZE" >/dev/null || app_fail_with_state "no palette"
  GEOMETRY=$(xwininfo -id "$WIN" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    /Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h "+" x "+" y }')
}

# ARGS -> expected geometry; -1 is GLUT's "anywhere" (no window manager here).
cases=(
  "-geometry 800x600+50+400|800x600+50+400"
  "-geometry 320x200|320x200+-1+-1"
  "-geometry +30+40|640x480+30+40"
  "-geometry -0-10|640x480+640+534"
  "-sync -geometry 100x100+0+0 -geometry 700x500+5+6|700x500+5+6"
)
for c in "${cases[@]}"; do
  args=${c%|*}
  expected=${c#*|}
  # shellcheck disable=SC2086
  start_placed $args
  [ "$GEOMETRY" = "$expected" ] || live_fail "$args: main window at $GEOMETRY, expected $expected"
  [ ! -s "$tmp/out" ] || live_fail "$args: printed $(cat "$tmp/out")"
  app_stop "$APP_PID"
done

# The frame's viewport follows the size: the clear colour in the far corner
# of an 800x600 window, the whole ball inside it, right of the middle (its
# centre is at x = 1).
start_placed -geometry 800x600+0+0
sleep 1
live_screenshot "$WIN" "$tmp/big.png"
[ "$(identify -format '%wx%h' "$tmp/big.png")" = 800x600 ] || live_fail "screenshot size"
live_colour_near "$(live_pixel "$tmp/big.png" 797 3)" "51 51 102" 2 ||
  live_fail "top right corner of the 800x600 frame: $(live_pixel "$tmp/big.png" 797 3)"
read -r bw bh bx by <<<"$(app_ball_box "$tmp/big.png")"
[ "$bw" -gt 100 ] && [ $((bx + bw / 2)) -gt 400 ] && [ $((bx + bw)) -lt 800 ] && [ $((by + bh)) -lt 600 ] ||
  live_fail "ball at ${bw}x${bh}+$bx+$by in the 800x600 frame"
app_stop "$APP_PID"
echo PASS
