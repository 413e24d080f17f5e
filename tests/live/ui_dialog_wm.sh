#!/usr/bin/env bash
# The "Load Texture" dialog under a window manager (openbox): a click on the
# palette, which raises a window there, leaves the dialog above the palette,
# and the click itself reaches nothing.
#   ui_dialog_wm.sh VELDRUNE ASSETS_DIR
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/app_lib.sh"
source "$(dirname "$0")/ui_lib.sh"
veldrune=$(realpath "$1")
assets=$2
live_begin
openbox >/dev/null 2>&1 &
LIVE_PIDS+=($!)
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
live_until 10 wm_running || live_fail "openbox did not start"

app_start "$veldrune" "$assets" "$tmp/out"
live_wait_window "Veldrune" >/dev/null || app_fail_with_state "no main window"
pal=$(live_wait_window "Cloth Controls" 10 "$APP_PALETTE_SIZE") || app_fail_with_state "no palette"
sleep 0.5

# Window ids in the window manager's stacking order, bottom first, in hex.
stacking() { xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*#//' | tr -d ' ' | tr ',' '\n'; }
above() {  # UPPER LOWER: true when UPPER lies above LOWER
  local upper lower
  upper=$(stacking | grep -n -x "$(printf '0x%x' "$1")" | cut -d: -f1)
  lower=$(stacking | grep -n -x "$(printf '0x%x' "$2")" | cut -d: -f1)
  [ -n "$upper" ] && [ -n "$lower" ] && [ "$upper" -gt "$lower" ]
}

ui_click "$pal" "${UI_LOAD_TEXTURE[@]}"
dialog=$(ui_wait_dialog)
live_until 5 above "$dialog" "$pal" || live_fail "the dialog opened below the palette: $(stacking | tr '\n' ' ')"
# Clicks on the palette where the dialog does not cover it: "Create Force"
# and its title bar.
ui_click "$pal" "${UI_CREATE_FORCE[@]}"
xdotool mousemove --window "$pal" 20 -10 click 1
sleep 0.5
above "$dialog" "$pal" || live_fail "a click on the palette raised it over the dialog: $(stacking | tr '\n' ' ')"
live_no_window --onlyvisible --name '^Force 1 Control Window$' ||
  live_fail "a force panel opened while the dialog was open"
xdotool windowfocus --sync "$dialog"
xdotool key Escape
ui_wait_dialog_gone
echo "PASS (stacking with the dialog: $(stacking | tr '\n' ' '))"
