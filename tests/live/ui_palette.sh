#!/usr/bin/env bash
# The palette's sliders on the real program: a click on a thumb changes
# nothing, the ball sliders move the ball on
# screen (a Negative box takes effect at the slider's next move), the zoom
# slider's left end shrinks the scene, and closing the palette ends the program.
#   ui_palette.sh VELDRUNE ASSETS_DIR CLOSE_WINDOW
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/app_lib.sh"
source "$(dirname "$0")/ui_lib.sh"
veldrune=$(realpath "$1")
assets=$2
close_window=$3
live_begin

app_start "$veldrune" "$assets" "$tmp/out"
ids=$(app_main_window)
read -r win pal <<<"$ids"
sleep 0.5

# Prints the ball's width, height and centre on screen.
ball() {
  live_screenshot "$win" "$tmp/shot.png"
  local w h x y
  read -r w h x y <<<"$(app_ball_box "$tmp/shot.png")"
  echo "$w $h $(( x + w / 2 )) $(( y + h / 2 ))"
}

# A click on each slider's thumb, without moving, changes nothing: the
# palette looks the same to the pixel (the damping label would read
# 0.010250 if the release took the value from the thumb's pixel).
live_screenshot "$pal" "$tmp/palette-before.png"
for slider in UI_SLIDER_ZOOM UI_SLIDER_DAMPING UI_SLIDER_MASS UI_SLIDER_RADIUS \
              UI_SLIDER_BALL_X UI_SLIDER_BALL_Y UI_SLIDER_BALL_Z; do
  declare -n at=$slider
  ui_click "$pal" "${at[3]}" "${at[0]}"
done
xdotool mousemove --window "$pal" 5 5
sleep 0.3
live_screenshot "$pal" "$tmp/palette-after.png"
changed=$(compare -metric AE "$tmp/palette-before.png" "$tmp/palette-after.png" null: 2>&1 || true)
[ "$changed" = 0 ] || live_fail "clicks on the thumbs changed $changed pixels of the palette"

read -r w0 h0 x0 y0 <<<"$(ball)"
[ "$w0" -gt 100 ] || live_fail "ball is $w0 pixels wide at the start"

# Ball Y to about 2 (from 1): the ball rises.
ui_drag_slider "$pal" UI_SLIDER_BALL_Y 180
sleep 0.3
read -r _ _ x1 y1 <<<"$(ball)"
[ "$y1" -lt $(( y0 - 40 )) ] || live_fail "ball Y slider: centre y $y0 -> $y1"
[ "$x1" -ge $(( x0 - 5 )) ] && [ "$x1" -le $(( x0 + 5 )) ] || live_fail "ball Y slider moved x: $x0 -> $x1"

# NegativeX alone leaves the ball; the X slider's next move puts it at -x.
ui_click "$pal" "${UI_NEGATIVE_X[@]}"
sleep 0.3
read -r _ _ x2 _ <<<"$(ball)"
[ "$x2" -ge $(( x1 - 5 )) ] && [ "$x2" -le $(( x1 + 5 )) ] || live_fail "NegativeX alone moved the ball: $x1 -> $x2"
ui_drag_slider "$pal" UI_SLIDER_BALL_X "${UI_SLIDER_BALL_X[3]}"
sleep 0.3
read -r _ _ x3 _ <<<"$(ball)"
[ "$x3" -lt $(( x1 - 100 )) ] || live_fail "ball X at -1: centre x $x1 -> $x3"

# Zoom slider to its left end: zoom 0.1, the scene shrinks to a tenth.
ui_drag_slider "$pal" UI_SLIDER_ZOOM "${UI_SLIDER_ZOOM[1]}"
sleep 0.3
read -r w4 _ _ _ <<<"$(ball)"
[ "$w4" -gt 0 ] && [ "$w4" -lt $(( w0 / 5 )) ] || live_fail "zoom 0.1: ball $w0 -> $w4 pixels wide"

"$close_window" "$pal"
live_expect_exit0 "$APP_PID" "closing the palette"
echo "PASS (ball $w0 px at x $x0 y $y0; Y up: y $y1; -X: x $x3; zoom 0.1: $w4 px)"
