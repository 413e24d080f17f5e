#!/usr/bin/env bash
# Force panels on the real program: "Create Force" twice opens panels 1 and 2;
# their lines start at the origin, red while enabled; "Enabled" turns a line
# grey; a wind moves the cloth away from where it hangs without panels; and
# closing panel 1 as a window manager would removes its line.
#   ui_forces.sh VELDRUNE ASSETS_DIR CLOSE_WINDOW
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/app_lib.sh"
source "$(dirname "$0")/ui_lib.sh"
veldrune=$(realpath "$1")
assets=$2
close_window=$3
live_begin

# Pixel conditions for the line of panel 1, lit: red, or neutral grey (the
# clear colour has twice as much blue as red; the cloth is carpet-textured).
line_red='r > 0.1 && g < 0.3 * r && b < 0.3 * r'
line_grey='r > 0.1 && abs(r - g) < 0.03 && b < r + 0.03 && b > 0.5 * r'
# Panel 1 will point to (-1, 1, 1); its line runs from the origin up and to
# the left, where the hanging cloth never is. Boxes (WxH+X+Y) around the
# points at a third and at two thirds of it, and one past its end.
near_origin=9x9+283+206
near_end=9x9+249+176
past_end=9x9+186+119

# Without panels the cloth hangs and settles: the reference picture.
app_start "$veldrune" "$assets" "$tmp/out-plain"
ids=$(app_main_window)
read -r win _ <<<"$ids"
sleep 4
live_screenshot "$win" "$tmp/plain.png"
app_stop "$APP_PID"

app_start "$veldrune" "$assets" "$tmp/out"
ids=$(app_main_window)
read -r win pal <<<"$ids"
ui_click "$pal" "${UI_CREATE_FORCE[@]}"
one=$(live_wait_window "Force 1 Control Window" 10 "$UI_PANEL_SIZE")
xdotool windowmove "$one" 700 620
ui_click "$pal" "${UI_CREATE_FORCE[@]}"
two=$(live_wait_window "Force 2 Control Window" 10 "$UI_PANEL_SIZE")
xdotool windowmove "$two" 960 620
[ "$(xdotool search --onlyvisible --name '^Force [0-9]+ Control Window$' | wc -l)" -eq 2 ] ||
  live_fail "not exactly two force panels"

# Panel 1 to (-1, 1, 1) and panel 2 to (1, -1, -1), both winds: their pushes
# cancel, so the cloth hangs as without panels while both lines show.
ui_click "$one" "${UI_FORCE_NEGATIVE_X[@]}"
ui_click "$two" "${UI_FORCE_NEGATIVE_Y[@]}"
ui_click "$two" "${UI_FORCE_NEGATIVE_Z[@]}"
for panel in "$one" "$two"; do
  for slider in UI_FORCE_SLIDER_X UI_FORCE_SLIDER_Y UI_FORCE_SLIDER_Z; do
    declare -n at=$slider
    ui_drag_slider "$panel" "$slider" "${at[2]}"
  done
done

line() {  # CONDITION: pixels of it in the two boxes on the line and past its end
  live_screenshot "$win" "$tmp/shot.png"
  echo "$(app_count "$tmp/shot.png" "$1" "$near_origin")" \
       "$(app_count "$tmp/shot.png" "$1" "$near_end")" \
       "$(app_count "$tmp/shot.png" "$1" "$past_end")"
}
# The line shows in this colour along its length and not past its end; or
# it shows nowhere along its length. The counts stay in a, b, c.
line_shows() {  # CONDITION
  read -r a b c <<<"$(line "$1")"
  [ "$a" -gt 0 ] && [ "$b" -gt 0 ] && [ "$c" -eq 0 ]
}
line_gone() {  # CONDITION
  read -r a b c <<<"$(line "$1")"
  [ "$a" -eq 0 ] && [ "$b" -eq 0 ]
}

# Waits until the line shows in this colour, up to 20 s: the cloth may still
# swing through the line's place on a loaded machine.
wait_line() {  # CONDITION WHAT
  live_until 20 line_shows "$1" || live_fail "$2 line: $a $b $c"
}

wait_line "$line_red" red

# "Enabled" off on panel 1: its line turns grey, same place and length.
ui_click "$one" "${UI_FORCE_ENABLED[@]}"
wait_line "$line_grey" grey
read -r a b c <<<"$(line "$line_red")"
[ "$a" -eq 0 ] && [ "$b" -eq 0 ] || live_fail "red left on the disabled line: $a $b"

# Panel 2's wind now acts alone: the cloth ends up elsewhere.
sleep 3
live_screenshot "$win" "$tmp/wind.png"
moved=$(compare -metric AE -fuzz 5% "$tmp/plain.png" "$tmp/wind.png" null: 2>&1 || true)
[ "$moved" -gt 20000 ] || live_fail "only $moved pixels differ from the cloth without panels"

# Closing panel 1 takes its line away; panel 2 stays.
"$close_window" "$one"
ui_wait_gone "Force 1 Control Window"
live_until 20 line_gone "$line_grey" || live_fail "grey line still there after closing: $a $b"
live_wait_window "Force 2 Control Window" >/dev/null
kill -0 "$APP_PID" || live_fail "the program ended when a panel closed"
[ ! -s "$tmp/out" ] || live_fail "output: '$(cat "$tmp/out")'"
echo "PASS ($moved pixels moved by the wind)"
