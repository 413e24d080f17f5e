#!/usr/bin/env bash
# -iconic under a real window manager (openbox): both windows start iconified
# and the program keeps running; restoring the main window brings its frames
# and its palette with it (a utility window of it), laid out and drawn, and
# closing the palette ends the program.
#   app_iconic.sh VELDRUNE ASSETS_DIR CLOSE_WINDOW
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/app_lib.sh"
veldrune=$(realpath "$1")
assets=$2
close_window=$3
command -v openbox >/dev/null || live_fail "openbox is not installed (tools/install-deps.sh)"
live_begin
openbox --sm-disable >/dev/null 2>&1 &
LIVE_PIDS+=($!)
# openbox owns the screen once it has set the root's supporting-WM property.
live_until 10 eval 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
  live_fail "openbox did not start"

(cd "$assets" && exec "$veldrune" -iconic) >"$tmp/out" 2>"$tmp/out.stderr" &
APP_PID=$!
APP_STDERR=$tmp/out.stderr
LIVE_PIDS+=("$APP_PID")

# WM_STATE of a window: Normal, Iconic or nothing yet.
wm_state() {
  xprop -id "$1" WM_STATE 2>/dev/null | awk '/window state:/ { print $3 }'
}
is_iconic() { [ "$(wm_state "$1")" = Iconic ]; }
find_iconic() {  # NAME
  live_find --name "^$1\$" && is_iconic "$LIVE_ID"
}
live_until 15 find_iconic "Veldrune" || app_fail_with_state "no iconic main window"
win=$LIVE_ID
live_until 15 find_iconic "Cloth Controls" || app_fail_with_state "no iconic palette"
pal=$LIVE_ID

# The main window: its frames come (the cloth is still settling). The
# restore waits for the start-up to settle: on a cold start (an empty shader
# and font cache) a restore within its first second is undone, the window
# manager taking both windows back to icons.
sleep 2
xdotool windowactivate "$win" 2>/dev/null || xdotool windowmap "$win"
live_until 10 eval '[ "$(wm_state "$win")" = Normal ]' || app_fail_with_state "main window not restored"
sleep 1
live_screenshot "$win" "$tmp/a.png"
sleep 1
live_screenshot "$win" "$tmp/b.png"
changed=$(compare -metric AE "$tmp/a.png" "$tmp/b.png" null: 2>&1 || true)
[ "$changed" -gt 100 ] || app_fail_with_state "only $changed pixels changed in a second after restoring"

# The palette with it: laid out and drawn (mostly its face colour, 214 211 206).
live_until 10 eval '[ "$(wm_state "$pal")" = Normal ]' ||
  app_fail_with_state "the palette stayed an icon when its main window was restored"
sleep 1
live_screenshot "$pal" "$tmp/palette.png"
size=$(identify -format '%wx%h' "$tmp/palette.png")
[ "$size" = "$APP_PALETTE_SIZE" ] || live_fail "palette is $size"
face=$(app_count "$tmp/palette.png" 'abs(r - 0.839) < 0.01 && abs(g - 0.827) < 0.01 && abs(b - 0.808) < 0.01')
[ "$face" -gt 90000 ] || live_fail "only $face pixels of the face colour in the restored palette"

"$close_window" "$pal"
live_expect_exit0 "$APP_PID" "closing the palette"
echo "PASS ($changed pixels moved in a second; palette $size, $face face pixels)"
