#!/usr/bin/env bash
# Every window of the program, force panels included, carries the class its
# desktop entry names (WM_CLASS against StartupWMClass) and the pictures of
# desktop/icons as its icon (_NET_WM_ICON, pixel for pixel), and carries them
# before it is mapped: under openbox, which records the class it read when
# it took the window on (_OB_APP_CLASS).
#   app_identity.sh VELDRUNE ASSETS_DIR DESKTOP_DIR
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/app_lib.sh"
source "$(dirname "$0")/ui_lib.sh"
veldrune=$(realpath "$1")
assets=$2
desktop=$3
live_begin
command -v openbox >/dev/null || live_fail "openbox is not installed (tools/install-deps.sh)"

class=$(sed -n 's/^StartupWMClass=//p' "$desktop/veldrune.desktop")
[ -n "$class" ] || live_fail "the desktop entry has no StartupWMClass"

# The expected _NET_WM_ICON, one number a line: per picture its width, its
# height, then its pixels as 0xAARRGGBB, in decimal as xprop prints them.
for n in 16 32 48 64; do
  echo "$n"
  echo "$n"
  convert "$desktop/icons/$n/veldrune.png" -depth 8 rgba:- | od -An -v -tu1 -w4 |
    awk '{ printf "%.0f\n", $4 * 16777216 + $1 * 65536 + $2 * 256 + $3 }'
done >"$tmp/icon.expected"

openbox --sm-disable >/dev/null 2>&1 &
LIVE_PIDS+=($!)
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
live_until 10 wm_running || live_fail "openbox did not start"

app_start "$veldrune" "$assets" "$tmp/out"
win=$(live_wait_window "Veldrune") || app_fail_with_state "no main window"
pal=$(live_wait_window "Cloth Controls" 10 "$APP_PALETTE_SIZE") || app_fail_with_state "no palette"
ui_click "$pal" "${UI_CREATE_FORCE[@]}"
panel=$(live_wait_window "Force 1 Control Window" 10 "$UI_PANEL_SIZE") || app_fail_with_state "no force panel"

for w in "$win" "$pal" "$panel"; do
  name=$(xdotool getwindowname "$w")
  wm_class=$(xprop -id "$w" -notype WM_CLASS)
  [ "$wm_class" = "WM_CLASS = \"veldrune\", \"$class\"" ] || live_fail "$name: $wm_class"
  seen=$(xprop -id "$w" -notype _OB_APP_CLASS)
  [ "$seen" = "_OB_APP_CLASS = \"$class\"" ] || live_fail "$name: the window manager saw $seen"
  xprop -id "$w" -notype -f _NET_WM_ICON 32c '=$0+\n' _NET_WM_ICON |
    sed 's/^_NET_WM_ICON=//' | tr ',' '\n' | tr -d ' ' >"$tmp/icon.actual"
  cmp -s "$tmp/icon.expected" "$tmp/icon.actual" ||
    live_fail "$name: _NET_WM_ICON differs from desktop/icons ($(wc -l <"$tmp/icon.actual") numbers, $(wc -l <"$tmp/icon.expected") expected)"
done
[ ! -s "$tmp/out" ] || live_fail "printed: $(cat "$tmp/out")"
app_stop "$APP_PID"
echo PASS
