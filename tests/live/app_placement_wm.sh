#!/usr/bin/env bash
# Placement under a window manager (openbox): -geometry 640x480-0-0 puts the
# main window's frame in the screen's bottom-right corner, the picture whole
# on the screen; the palette opens beside the main window, not over it; force
# panels cascade beside the palette, none over it nor on another's place.
#   app_placement_wm.sh VELDRUNE ASSETS_DIR
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/app_lib.sh"
source "$(dirname "$0")/ui_lib.sh"
veldrune=$(realpath "$1")
assets=$2
live_begin 1280x1024x24
command -v openbox >/dev/null || live_fail "openbox is not installed (tools/install-deps.sh)"
openbox --sm-disable >/dev/null 2>&1 &
LIVE_PIDS+=($!)
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
live_until 10 wm_running || live_fail "openbox did not start"

# Prints a window's frame on the screen as "left top right bottom" (right and
# bottom just past it): its picture's place widened by the frame extents
# openbox gives it.
# (xwininfo's absolute corner: xdotool's counts a reparented window's frame
# offset twice.)
picture() {  # WINDOW: prints "x y width height"
  xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'
}
frame() {  # WINDOW
  local x y w h extents l r t b
  read -r x y w h <<<"$(picture "$1")"
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ' ')
  IFS=, read -r l r t b <<<"${extents:-0,0,0,0}"
  echo "$((x - l)) $((y - t)) $((x + w + r)) $((y + h + b))"
}

# True when two frames "l t r b" overlap.
overlap() {  # FRAME FRAME
  local a b
  read -r -a a <<<"$1"; read -r -a b <<<"$2"
  [ "${a[0]}" -lt "${b[2]}" ] && [ "${b[0]}" -lt "${a[2]}" ] && [ "${a[1]}" -lt "${b[3]}" ] && [ "${b[1]}" -lt "${a[3]}" ]
}

# Waits until openbox has framed the window and its place stops changing.
settled_frame() {  # WINDOW
  local before now=""
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    before=$now
    sleep 0.3
    now=$(frame "$1")
    [ "$now" != "$before" ] || break
  done
  echo "$now"
}

(cd "$assets" && exec "$veldrune" -geometry 640x480-0-0) >"$tmp/out" 2>"$tmp/err" &
APP_PID=$!
APP_STDERR=$tmp/err
LIVE_PIDS+=("$APP_PID")
win=$(live_wait_window "Veldrune") || app_fail_with_state "no main window"
pal=$(live_wait_window "Cloth Controls" 10 "$APP_PALETTE_SIZE") || app_fail_with_state "no palette"

main_frame=$(settled_frame "$win")
read -r l t r b <<<"$main_frame"
[ "$r" -eq 1280 ] && [ "$b" -eq 1024 ] ||
  live_fail "-geometry 640x480-0-0: the frame is at $main_frame, not in the corner"
read -r x y w h <<<"$(picture "$win")"
[ "$((x + w))" -le 1280 ] && [ "$((y + h))" -le 1024 ] ||
  live_fail "-geometry 640x480-0-0: the picture runs past the screen (${w}x$h+$x+$y)"

palette_frame=$(settled_frame "$pal")
! overlap "$palette_frame" "$main_frame" ||
  live_fail "the palette ($palette_frame) covers the main window ($main_frame)"

panels=()
for n in 1 2 3; do
  ui_click "$pal" "${UI_CREATE_FORCE[@]}"
  panel=$(live_wait_window "Force $n Control Window" 10 "$UI_PANEL_SIZE") || app_fail_with_state "no force panel $n"
  panels+=("$(settled_frame "$panel")")
  ! overlap "${panels[-1]}" "$palette_frame" ||
    live_fail "force panel $n (${panels[-1]}) covers the palette ($palette_frame)"
done
[ "${panels[0]}" != "${panels[1]}" ] && [ "${panels[1]}" != "${panels[2]}" ] ||
  live_fail "force panels piled on one place: ${panels[*]}"
echo "PASS (main $main_frame, palette $palette_frame, panels ${panels[*]})"
