#!/usr/bin/env bash
# Placement under a window manager (openbox). The palette and the force
# panels are utility windows transient for the main window (xprop), kept
# above it when it is raised. -geometry 640x480-0-0 puts the main window's
# frame in the screen's bottom-right corner, the picture whole on the screen.
# The palette's frame opens beside the main window's frame, at its height,
# once that frame is known (so also where openbox chose the main window's
# place); force panels open beside the palette in columns, none on another,
# on the palette or off the screen while the screen has room.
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
# Between frames side by side (app/window_placement.cpp).
gap=16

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
on_screen() {  # FRAME
  local f
  read -r -a f <<<"$1"
  [ "${f[0]}" -ge 0 ] && [ "${f[1]}" -ge 0 ] && [ "${f[2]}" -le 1280 ] && [ "${f[3]}" -le 1024 ]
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

# A utility window of the main window: transient for it, of the utility type.
expect_utility_of() {  # WINDOW MAIN WHAT
  local transient
  transient=$(xprop -id "$1" WM_TRANSIENT_FOR | sed -n 's/.*window id # //p')
  [ "$((transient))" -eq "$2" ] || live_fail "$3: transient for '$transient', not the main window"
  xprop -id "$1" _NET_WM_WINDOW_TYPE | grep -q '= _NET_WM_WINDOW_TYPE_UTILITY$' ||
    live_fail "$3: $(xprop -id "$1" _NET_WM_WINDOW_TYPE)"
}

# The palette's frame beside the main window's: to its right or left, `gap`
# apart (where neither side has that much room, at the screen's right
# edge), its top at the main window's (or as high as the screen lets it).
expect_beside() {  # PALETTE_FRAME MAIN_FRAME WHAT
  local p m
  read -r -a p <<<"$1"; read -r -a m <<<"$2"
  [ "${p[0]}" -eq $((m[2] + gap)) ] || [ "${p[2]}" -eq $((m[0] - gap)) ] ||
    { [ "${p[2]}" -eq 1280 ] && [ $((1280 - m[2] - gap)) -lt $((p[2] - p[0])) ] &&
      [ $((m[0] - gap)) -lt $((p[2] - p[0])) ]; } ||
    live_fail "$3: the palette ($1) is not beside the main window ($2)"
  [ "${p[1]}" -eq "${m[1]}" ] || [ "${p[3]}" -eq 1024 ] ||
    live_fail "$3: the palette ($1) is not at the main window's height ($2)"
}

start() {  # ARGS...
  (cd "$assets" && exec "$veldrune" "$@") >"$tmp/out" 2>"$tmp/err" &
  APP_PID=$!
  APP_STDERR=$tmp/err
  LIVE_PIDS+=("$APP_PID")
  win=$(live_wait_window "Veldrune") || app_fail_with_state "no main window"
  pal=$(live_wait_window "Cloth Controls" 10 "$APP_PALETTE_SIZE") || app_fail_with_state "no palette"
}

# Where openbox places the main window.
start
main_frame=$(settled_frame "$win")
palette_frame=$(settled_frame "$pal")
expect_beside "$palette_frame" "$main_frame" "openbox's place"
expect_utility_of "$pal" "$win" "the palette"
xprop -id "$win" WM_TRANSIENT_FOR | grep -q 'not found' || live_fail "the main window is a transient"
# Raised, the main window stays below its palette.
xdotool windowactivate --sync "$win" 2>/dev/null || true
sleep 0.3
stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
read -r -a order <<<"$stacking"
main_at=-1 palette_at=-1
for i in "${!order[@]}"; do
  [ "$((order[i]))" -ne "$win" ] || main_at=$i
  [ "$((order[i]))" -ne "$pal" ] || palette_at=$i
done
[ "$main_at" -ge 0 ] && [ "$palette_at" -gt "$main_at" ] ||
  live_fail "the raised main window went above its palette (stacking: $stacking)"
app_stop "$APP_PID"

start -geometry 640x480-0-0
main_frame=$(settled_frame "$win")
read -r l t r b <<<"$main_frame"
[ "$r" -eq 1280 ] && [ "$b" -eq 1024 ] ||
  live_fail "-geometry 640x480-0-0: the frame is at $main_frame, not in the corner"
read -r x y w h <<<"$(picture "$win")"
[ "$((x + w))" -le 1280 ] && [ "$((y + h))" -le 1024 ] ||
  live_fail "-geometry 640x480-0-0: the picture runs past the screen (${w}x$h+$x+$y)"
palette_frame=$(settled_frame "$pal")
expect_beside "$palette_frame" "$main_frame" "-geometry 640x480-0-0"

# Room for four beside the palette, off the main window.
panels=()
for n in 1 2 3 4; do
  ui_click "$pal" "${UI_CREATE_FORCE[@]}"
  panel=$(live_wait_window "Force $n Control Window" 10 "$UI_PANEL_SIZE") || app_fail_with_state "no force panel $n"
  expect_utility_of "$panel" "$win" "force panel $n"
  panels+=("$(settled_frame "$panel")")
  on_screen "${panels[-1]}" || live_fail "force panel $n (${panels[-1]}) runs off the screen"
  ! overlap "${panels[-1]}" "$palette_frame" ||
    live_fail "force panel $n (${panels[-1]}) covers the palette ($palette_frame)"
  ! overlap "${panels[-1]}" "$main_frame" ||
    live_fail "force panel $n (${panels[-1]}) covers the main window ($main_frame)"
  for ((k = 0; k < ${#panels[@]} - 1; k++)); do
    ! overlap "${panels[-1]}" "${panels[k]}" ||
      live_fail "force panel $n (${panels[-1]}) lands on panel $((k + 1)) (${panels[k]})"
  done
done
echo "PASS (main $main_frame, palette $palette_frame, panels ${panels[*]})"
