#!/usr/bin/env bash
# Drives the real simulator's main window with real X input: keys and the
# right button change nothing, a left drag rotates, a middle drag pans. The
# ball is fixed in the scene, so its place on screen follows the camera only.
#   app_navigation.sh VELDRUNE ASSETS_DIR
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/app_lib.sh"
veldrune=$(realpath "$1")
assets=$2
live_begin

app_start "$veldrune" "$assets" "$tmp/out"
ids=$(app_main_window)
read -r win _ <<<"$ids"
sleep 0.5

# Centre "x y" of the ball on screen, after a short wait for the next frames.
ball_centre() {
  sleep 0.3
  live_screenshot "$win" "$tmp/shot.png"
  local w h x y
  read -r w h x y <<<"$(app_ball_box "$tmp/shot.png")"
  [ "$w" -gt 20 ] || live_fail "ball not found ($w x $h)"
  echo $((x + w / 2)) $((y + h / 2))
}
# Fails unless the ball moved by dx, dy within the given ranges.
expect_move() {
  local from=$1 to=$2 what=$3 dxmin=$4 dxmax=$5 dymin=$6 dymax=$7 x0 y0 x1 y1
  read -r x0 y0 <<<"$from"
  read -r x1 y1 <<<"$to"
  local dx=$((x1 - x0)) dy=$((y1 - y0))
  [ "$dx" -ge "$dxmin" ] && [ "$dx" -le "$dxmax" ] && [ "$dy" -ge "$dymin" ] && [ "$dy" -le "$dymax" ] ||
    live_fail "$what moved the ball by ($dx, $dy)"
}

start=$(ball_centre)

# Keys go to the window under the pointer; none has an effect.
xdotool mousemove --window "$win" 320 100 key a space Escape Up Left plus minus Return
expect_move "$start" "$(ball_centre)" "keys" -2 2 -2 2
kill -0 "$APP_PID" || live_fail "a key ended the program"

# The right button opens no menu and drags nothing.
xdotool mousemove --window "$win" 320 100 mousedown 3 mousemove --window "$win" 500 300 mouseup 3
sleep 0.3
[ -z "$(xdotool search --onlyvisible --name '^(freeglut|glow) menu$' 2>/dev/null || true)" ] ||
  live_fail "the right button opened a menu"
expect_move "$start" "$(ball_centre)" "right drag" -2 2 -2 2

# Left drag, 300 pixels right and 100 down: yaw 30 and pitch 10 degrees turn
# the ball at (1, 1, 1) about the origin, away from where it was.
xdotool mousemove --window "$win" 200 100 mousedown 1 mousemove --window "$win" 500 200 mouseup 1
rotated=$(ball_centre)
read -r x0 y0 <<<"$start"
read -r x1 y1 <<<"$rotated"
[ $(( (x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0) )) -gt 225 ] ||
  live_fail "left drag moved the ball only from ($start) to ($rotated)"

# Middle drag, 5 pixels right and 4 up: one whole scene unit of pan each way
# (5 * 0.3 and 4 * 0.3 truncate to 1), so the ball moves right and up by
# about a hundred pixels.
xdotool mousemove --window "$win" 300 300 mousedown 2 mousemove --window "$win" 305 296 mouseup 2
expect_move "$rotated" "$(ball_centre)" "middle drag" 60 140 -140 -60

# A middle drag of 3 pixels pans nothing.
before=$(ball_centre)
xdotool mousemove --window "$win" 300 300 mousedown 2 mousemove --window "$win" 303 303 mouseup 2
expect_move "$before" "$(ball_centre)" "3-pixel middle drag" -2 2 -2 2
echo "PASS"
