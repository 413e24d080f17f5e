#!/usr/bin/env bash
# Starts the real simulator: its error lines without the default texture, its
# silence and its first frames with it, its window's title and size, and
# frames that keep coming with no input.
#   app_startup.sh VELDRUNE ASSETS_DIR CLOSE_WINDOW
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/app_lib.sh"
veldrune=$(realpath "$1")
assets=$2
close_window=$3
live_begin
mkdir "$tmp/empty"

# Red field of the carpet texture, lit or in shade: red well above green and
# blue. Neither the grey of an untextured cloth nor the yellow ball passes.
carpet_red='r > 0.1 && r > 2 * b && g < 0.6 * r'

# In an empty folder: one error line over the first seconds, then silence;
# the cloth is drawn untextured.
app_start "$veldrune" "$tmp/empty" "$tmp/out-empty"
ids=$(app_main_window)
read -r win _ <<<"$ids"
sleep 3
expected="SOIL loading error: 'Unable to open file'"
[ "$(cat "$tmp/out-empty")" = "$expected" ] ||
  live_fail "output in an empty folder: '$(cat "$tmp/out-empty")'"
[ "$(wc -l <"$tmp/out-empty")" -eq 1 ] || live_fail "more than one line in an empty folder"
# Standard error names the file it looked for, on a line of its own.
grep -qxF "$tmp/empty/20-carpet-texture.jpg" "$APP_STDERR" ||
  live_fail "standard error does not name the missing file: '$(cat "$APP_STDERR")'"
live_screenshot "$win" "$tmp/untextured.png"
[ "$(app_count "$tmp/untextured.png" "$carpet_red")" -eq 0 ] || live_fail "untextured cloth shows red"
app_stop "$APP_PID"

# In assets/: nothing printed; the window's title and size.
app_start "$veldrune" "$assets" "$tmp/out"
ids=$(app_main_window)
read -r win _ <<<"$ids"
read -r width height < <(xwininfo -id "$win" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
[ "$width" = 640 ] && [ "$height" = 480 ] || live_fail "main window is ${width}x${height}"
[ "$(xdotool getwindowname "$win")" = "Veldrune" ] || live_fail "title '$(xdotool getwindowname "$win")'"

# Frames keep coming without input: the cloth is still settling.
sleep 1
live_screenshot "$win" "$tmp/a.png"
sleep 1
live_screenshot "$win" "$tmp/b.png"
changed=$(compare -metric AE "$tmp/a.png" "$tmp/b.png" null: 2>&1 || true)
[ "$changed" -gt 100 ] || live_fail "only $changed pixels changed in a second without input"

# Clear colour (0.2, 0.2, 0.4) in the corners the scene leaves free (the
# hanging cloth fills the lower right), the yellow ball, the textured cloth.
for corner in "2 2" "637 2" "2 477"; do
  colour=$(live_pixel "$tmp/b.png" $corner)
  live_colour_near "$colour" "51 51 102" 2 || live_fail "corner $corner is $colour"
done
read -r bw bh _ _ <<<"$(app_ball_box "$tmp/b.png")"
[ "$bw" -gt 100 ] && [ "$bh" -gt 100 ] || live_fail "ball is ${bw}x${bh} pixels"
red=$(app_count "$tmp/b.png" "$carpet_red")
[ "$red" -gt 3000 ] || live_fail "only $red pixels of the carpet's red field"
[ ! -s "$tmp/out" ] || live_fail "output in assets/: '$(cat "$tmp/out")'"

# Closing the main window as a window manager would ends the program, status 0.
"$close_window" "$win"
live_expect_exit0 "$APP_PID" "closing the main window"
echo "PASS"
