#!/usr/bin/env bash
# Neither zenity nor kdialog can start (none on PATH): "Load Texture" opens a
# message window of the program's own, a utility window of the main window,
# that names the packages, and standard error says it once. Its OK closes
# it; the program goes on (Create Force opens a panel) and a close of the
# main window ends it with status 0. Before, nothing showed on the screen.
#   ui_no_dialog.sh VELDRUNE ASSETS_DIR CLOSE_WINDOW
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/app_lib.sh"
source "$(dirname "$0")/ui_lib.sh"
veldrune=$(realpath "$1")
assets=$2 close_window=$3
live_begin
mkdir "$tmp/empty"

(cd "$assets" && PATH="$tmp/empty" exec "$veldrune") >"$tmp/out" 2>"$tmp/out.stderr" &
APP_PID=$! APP_STDERR=$tmp/out.stderr
LIVE_PIDS+=("$APP_PID")
read -r win pal <<<"$(app_main_window)"
ui_click "$pal" "${UI_LOAD_TEXTURE[@]}"
msg=$(live_wait_window "Load Texture") || app_fail_with_state "no message window"
[ "$(cat "$APP_STDERR")" = "veldrune: no file dialog found; install the zenity package" ] ||
  live_fail "standard error: '$(tr '\n' '|' <"$APP_STDERR")'"
transient=$(xprop -id "$msg" WM_TRANSIENT_FOR | sed -n 's/.*window id # //p')
[ "$((transient))" -eq "$win" ] || live_fail "the message window is transient for '$transient'"
xprop -id "$msg" _NET_WM_WINDOW_TYPE | grep -q '_NET_WM_WINDOW_TYPE_UTILITY$' ||
  live_fail "the message window: $(xprop -id "$msg" _NET_WM_WINDOW_TYPE)"

# Its text: four lines of dark letters on the face colour, an OK button at
# the bottom.
sleep 0.3
live_screenshot "$msg" "$tmp/msg.png"
read -r width height <<<"$(identify -format '%w %h' "$tmp/msg.png")"
dark=$(app_count "$tmp/msg.png" 'r < 0.2 && g < 0.2 && b < 0.2' "${width}x$((height - 32))+0+0")
[ "$dark" -gt 400 ] || live_fail "only $dark dark pixels of text in the message window"

# OK: the button's middle, one row of buttons from the bottom.
ui_click "$msg" 40 $((height - 19))
live_wait_gone --onlyvisible --name '^Load Texture$'
ui_click "$pal" "${UI_CREATE_FORCE[@]}"
live_wait_window "Force 1 Control Window" 10 "$UI_PANEL_SIZE" >/dev/null ||
  app_fail_with_state "no force panel after the message"
"$close_window" "$win"
live_expect_exit0 "$APP_PID" "closing the main window"
echo "PASS ($dark text pixels)"
