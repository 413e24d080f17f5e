#!/usr/bin/env bash
# The "Load Texture" dialog (zenity) and our windows while it is open: it is
# marked modal and a transient of the palette; moved off our windows, or with a window mapped
# over them and taken away, it leaves them painted, and the cloth goes on
# moving; clicks, drags and a "Create Force" press reach nothing; a close
# request for the main window, and one for the palette, ends the dialog
# program and then ours, with status 0; zenity's warnings stay off our
# standard error.
#   ui_dialog.sh VELDRUNE ASSETS_DIR X_PROBE CLOSE_WINDOW
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/app_lib.sh"
source "$(dirname "$0")/ui_lib.sh"
veldrune=$(realpath "$1")
assets=$2 probe=$3 close_window=$4
live_begin

app_start "$veldrune" "$assets" "$tmp/out"
ids=$(app_main_window)
read -r win pal <<<"$ids"
sleep 0.5

# The main window at (0, 0) 640x480 and the palette at (700, 0), as
# app_main_window placed them, in screenshots of the whole screen.
main_crop=640x480+0+0
palette_crop=${APP_PALETTE_SIZE}+700+0
# The clear colour (0.2, 0.2, 0.4) around the cloth and the ball: pixels of
# the main window's area that match a plain picture of it.
convert -size 640x480 xc:'rgb(51,51,102)' "$tmp/clear.png"
shoot() {  # NAME
  live_screenshot root "$tmp/$1.png"
}
clear_pixels() {  # NAME
  local other
  convert "$tmp/$1.png" -crop "$main_crop" +repage "$tmp/$1-main.png"
  other=$(compare -metric AE -fuzz 1% "$tmp/$1-main.png" "$tmp/clear.png" null: 2>&1 || true)
  echo $((640 * 480 - other))
}
palette_of() {  # NAME
  convert "$tmp/$1.png" -crop "$palette_crop" +repage "$tmp/$1-palette.png"
}
shoot before
palette_of before
clear_before=$(clear_pixels before)
[ "$clear_before" -gt 50000 ] || live_fail "only $clear_before pixels of clear colour before the dialog"

# Both our windows show their own pictures again: the main window about as
# much clear colour as before, the palette exactly its picture.
painted() {
  shoot now
  clear_now=$(clear_pixels now)
  palette_of now
  palette_diff=$(compare -metric AE "$tmp/before-palette.png" "$tmp/now-palette.png" null: 2>&1 || true)
  [ "$clear_now" -gt $((clear_before / 2)) ] && [ "$palette_diff" = 0 ]
}
expect_painted() {  # WHEN
  live_until 5 painted ||
    live_fail "$1: clear colour $clear_now px (before $clear_before), palette differs in $palette_diff px"
}

ui_click "$pal" "${UI_LOAD_TEXTURE[@]}"
dialog=$(ui_wait_dialog)
# zenity opens at (0, 0) over both our windows.
shoot covered
[ "$(clear_pixels covered)" -lt $((clear_before / 10)) ] || live_fail "the dialog does not cover the main window"
# Marked modal, and a transient of the palette, for a window manager.
xprop -id "$dialog" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL || live_fail "the dialog is not marked modal"
transient_for() {
  owner=$(xprop -id "$dialog" WM_TRANSIENT_FOR | awk '{print $NF}')
  [ "$owner" = "$(printf '0x%x' "$pal")" ]
}
live_until 5 transient_for || live_fail "the dialog is a transient of '$owner', not of the palette ($pal)"

xdotool windowmove "$dialog" 0 600
expect_painted "dialog moved off our windows"
"$probe" cover 0 0 1100 600 300
expect_painted "a window mapped over ours and taken away"
xdotool windowmove "$dialog" 300 100
sleep 0.3
xdotool windowmove "$dialog" 0 600
expect_painted "dialog moved over and off again"

# The cloth goes on moving: frames keep coming while the dialog is open.
live_screenshot "$win" "$tmp/frame1.png"
moved() {
  live_screenshot "$win" "$tmp/frame2.png"
  [ "$(compare -metric AE "$tmp/frame1.png" "$tmp/frame2.png" null: 2>&1 || true)" != 0 ]
}
live_until 5 moved || live_fail "the main window's picture stood still while the dialog was open"

# Held input: "Create Force", a zoom slider drag and a drag in the main window.
ui_click "$pal" "${UI_CREATE_FORCE[@]}"
ui_drag_slider "$pal" UI_SLIDER_ZOOM "${UI_SLIDER_ZOOM[1]}"
xdotool mousemove --window "$win" 300 200 mousedown 1 mousemove --window "$win" 500 300 mouseup 1
sleep 0.5
live_no_window --onlyvisible --name '^Force 1 Control Window$' ||
  live_fail "a force panel opened while the dialog was open"
expect_painted "after clicks in our windows"

# Cancel: the input held above never arrives.
xdotool windowfocus --sync "$dialog"
xdotool key Escape
ui_wait_dialog_gone
sleep 0.5
live_no_window --onlyvisible --name '^Force 1 Control Window$' ||
  live_fail "a force panel opened after the dialog closed"
expect_painted "after the dialog closed"

# Input goes through again.
ui_click "$pal" "${UI_CREATE_FORCE[@]}"
live_wait_window "Force 1 Control Window" >/dev/null

# A close request for the main window, or for the palette, while the dialog
# is open kills the dialog program and ends ours with status 0.
close_during_dialog() {  # WHICH
  local target zenity
  ui_click "$pal" "${UI_LOAD_TEXTURE[@]}"
  ui_wait_dialog >/dev/null
  zenity=$(pgrep -P "$APP_PID" -x zenity) || live_fail "$1: no zenity child of ours"
  if [ "$1" = "main window" ]; then target=$win; else target=$pal; fi
  "$close_window" "$target"
  live_expect_exit0 "$APP_PID" "closing the $1 during the dialog"
  live_until 5 live_ended "$zenity" || live_fail "closing the $1: the dialog program still runs"
  [ ! -s "$tmp/out.stderr" ] || live_fail "standard error: '$(tr '\n' '|' <"$tmp/out.stderr")'"
  [ ! -s "$tmp/out" ] || live_fail "standard output: '$(tr '\n' '|' <"$tmp/out")'"
}
close_during_dialog "main window"
app_start "$veldrune" "$assets" "$tmp/out"
read -r win pal <<<"$(app_main_window)"
close_during_dialog palette
echo "PASS (clear colour $clear_before px before, $clear_now px with the dialog moved off)"
