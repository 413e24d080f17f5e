# Helpers for the live tests of the "Cloth Controls" palette and the force
# panels; source after lib.sh and app_lib.sh.

# Widget centres in window pixels, as the toolkit lays the windows out.
# Palette: sliders are given by their thumb at the starting value and the two
# ends of their track.
UI_ZOOM_THUMB=(300 73);   UI_ZOOM_LEFT=140
UI_BALL_X_THUMB=(156 299); UI_BALL_Y_THUMB=(156 367); UI_BALL_TRACK=(76 236)
UI_NEGATIVE_X=(26 276)
UI_LOAD_TEXTURE=(60 495)
UI_TEXTURE_POPUP=(121 527)
UI_CREATE_FORCE=(61 559)
# A force panel's size once laid out.
UI_PANEL_SIZE=244x292
# Force panel: the three sliders start at their left ends.
UI_FORCE_X_THUMB=(59 61); UI_FORCE_Y_THUMB=(59 129); UI_FORCE_Z_THUMB=(59 197)
UI_FORCE_RIGHT=225
UI_FORCE_NEGATIVE_X=(26 38); UI_FORCE_NEGATIVE_Y=(26 106); UI_FORCE_NEGATIVE_Z=(26 174)
UI_FORCE_ENABLED=(16 274)

ui_click() {  # WINDOW X Y
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

ui_drag() {  # WINDOW X Y TO_X: a horizontal drag
  xdotool mousemove --window "$1" "$2" "$3" mousedown 1 mousemove --window "$1" "$4" "$3" mouseup 1
}

# Number of pixels in the W x H region at X, Y of a screenshot for which an
# -fx condition holds.
ui_count_in() {  # SHOT X Y W H CONDITION
  convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -channel R -fx "$6" -separate \
    -format '%[fx:round(mean * w * h)]' info:
}

# Prints the id of the open-file dialog (zenity) once it is visible and has
# had time to take input (about 0.3 s after it maps).
ui_wait_dialog() {
  local id="" i
  for i in $(seq 200); do
    id=$(xdotool search --onlyvisible --classname '^zenity$' 2>/dev/null | head -n1 || true)
    if [ -n "$id" ]; then sleep 0.3; echo "$id"; return 0; fi
    sleep 0.05
  done
  live_fail "the open-file dialog did not appear"
}

ui_wait_dialog_gone() {
  local i
  for i in $(seq 200); do
    [ -z "$(xdotool search --onlyvisible --classname '^zenity$' 2>/dev/null || true)" ] && return 0
    sleep 0.05
  done
  live_fail "the open-file dialog did not close"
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

# Waits until no visible window has this exact name.
ui_wait_gone() {  # NAME
  local i
  for i in $(seq 200); do
    [ -z "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true)" ] && return 0
    sleep 0.05
  done
  live_fail "window '$1' is still there"
}
