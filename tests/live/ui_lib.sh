# Helpers for the live tests of the "Cloth Controls" palette and the force
# panels; source after lib.sh and app_lib.sh.

# Widget centres in window pixels, as the toolkit lays the windows out.
# Sliders are given as "y left right rest": the height of their track, its
# left end, a place at or past its right end (the top value) and the thumb's
# x at the starting value.
UI_SLIDER_ZOOM=(70 152 312 312)
UI_SLIDER_DAMPING=(115 152 312 264)
UI_SLIDER_MASS=(160 152 312 232)
UI_SLIDER_RADIUS=(224 79 239 159)
UI_SLIDER_BALL_X=(290 79 239 159)
UI_SLIDER_BALL_Y=(356 79 239 159)
UI_SLIDER_BALL_Z=(422 79 239 159)
UI_NEGATIVE_X=(26 267)
UI_NEGATIVE_Y=(26 333)
UI_NEGATIVE_Z=(26 399)
UI_LOAD_TEXTURE=(62 480)
UI_TEXTURE_POPUP=(125 511)
UI_CREATE_FORCE=(61 542)
# A force panel's size once laid out.
UI_PANEL_SIZE=248x283
# Force panel: the three sliders start at their left ends.
UI_FORCE_SLIDER_X=(59 63 225 63)
UI_FORCE_SLIDER_Y=(125 63 225 63)
UI_FORCE_SLIDER_Z=(191 63 225 63)
UI_FORCE_NEGATIVE_X=(26 36); UI_FORCE_NEGATIVE_Y=(26 102); UI_FORCE_NEGATIVE_Z=(26 168)
UI_FORCE_WIND=(16 244)
UI_FORCE_ENABLED=(16 265)

ui_click() {  # WINDOW X Y
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

ui_drag() {  # WINDOW X Y TO_X: a horizontal drag
  xdotool mousemove --window "$1" "$2" "$3" mousedown 1 mousemove --window "$1" "$4" "$3" mouseup 1
}

# Drags a slider's thumb from its starting place to TO_X.
ui_drag_slider() {  # WINDOW SLIDER TO_X
  local -n ui_slider=$2
  ui_drag "$1" "${ui_slider[3]}" "${ui_slider[0]}" "$3"
}

# Seconds to wait for a zenity window: it takes seconds to start on a busy
# machine (more than ten, seen with the test suite running two at a time). The
# limit only matters when the window never comes.
UI_DIALOG_TIMEOUT=40

# Prints the id of the open-file dialog (zenity) once it is visible and has
# had time to take input (about 0.3 s after it maps).
ui_wait_dialog() {
  live_until "$UI_DIALOG_TIMEOUT" live_find --onlyvisible --classname '^zenity$' ||
    app_fail_with_state "the open-file dialog did not appear within $UI_DIALOG_TIMEOUT s"
  sleep 0.3
  echo "$LIVE_ID"
}

ui_wait_dialog_gone() {
  live_wait_gone --onlyvisible --classname '^zenity$'
}

# Answers the open-file dialog with a path typed into its location field; the
# dialog needs the focus, or its completion changes the path.
ui_choose_file() {  # PATH
  local id
  id=$(ui_wait_dialog)
  xdotool windowfocus --sync "$id"
  xdotool key --clearmodifiers ctrl+l
  sleep 0.3
  xdotool type --delay 10 "$1"
  sleep 0.3
  xdotool key Return
  ui_wait_dialog_gone
}

# After a load that fails: waits for the error window (zenity, titled
# "Veldrune"), checks its title and closes it with Return. Prints nothing;
# fails when no such window comes.
ui_close_error_window() {
  local error
  live_until "$UI_DIALOG_TIMEOUT" live_find --onlyvisible --classname '^zenity$' ||
    live_fail "no error window after a failed load"
  error=$LIVE_ID
  [ "$(xdotool getwindowname "$error")" = Veldrune ] ||
    live_fail "a zenity window named '$(xdotool getwindowname "$error")'"
  sleep 0.3
  xdotool windowfocus --sync "$error"
  xdotool key Return
  live_wait_gone --onlyvisible --classname '^zenity$'
}

# Lit, untinted red or blue, as app_count conditions: one channel well above
# the other two. The carpet's red field has green and blue in it; the clear
# colour is bluish grey.
UI_PURE_RED='r > 0.06 && g < 0.2 * r && b < 0.2 * r'
UI_PURE_BLUE='b > 0.06 && r < 0.2 * b && g < 0.2 * b'

# Pixels of WINDOW that meet CONDITION now (a screenshot into $tmp).
ui_count_window() {  # WINDOW CONDITION
  live_screenshot "$1" "$tmp/shot.png"
  app_count "$tmp/shot.png" "$2"
}

# Waits until no visible window has this exact name.
ui_wait_gone() {  # NAME
  live_wait_gone --onlyvisible --name "^$1\$"
}

# Fails unless the program started by app_start has written nothing on its
# standard error.
ui_expect_quiet_stderr() {  # WHEN
  [ ! -s "$APP_STDERR" ] || live_fail "$1: standard error: '$(tr '\n' '|' <"$APP_STDERR")'"
}

# After a cancelled load of a red image: the cloth did not turn red, input
# goes through again (Create Force opens a panel), and closing the main
# window ends the program with status 0, its standard output the one line
# CANCELLED_LINE and its standard error empty.
ui_expect_cancel_changed_nothing() {  # WIN PAL OUT CANCELLED_LINE CLOSE_WINDOW
  local win=$1 pal=$2 out=$3 line=$4 close=$5 red
  sleep 0.5
  red=$(ui_count_window "$win" "$UI_PURE_RED")
  [ "$red" -lt 2000 ] || live_fail "the cloth turned red after the cancel ($red px)"
  ui_click "$pal" "${UI_CREATE_FORCE[@]}"
  live_wait_window "Force 1 Control Window" >/dev/null
  "$close" "$win"
  live_expect_exit0 "$APP_PID" "closing after a cancelled load"
  [ "$(cat "$out")" = "$line" ] || live_fail "standard output: '$(tr '\n' '|' <"$out")'"
  ui_expect_quiet_stderr "after a cancelled load"
}
