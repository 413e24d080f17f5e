#!/usr/bin/env bash
# The palette at the desktop's scale, and its fixed size. At scale 1 it has
# its usual size, its size hints say that size as minimum and maximum, and
# a size forced on it (xdotool windowsize) is answered with that size again.
# At scale 2, asked for by VELDRUNE_SCALE, by GDK_SCALE or by Xft.dpi: 192 in
# the X resources, the palette is twice as large and the heading's letters
# twice as tall; its hints follow.
#   app_scale.sh VELDRUNE ASSETS_DIR
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/app_lib.sh"
veldrune=$(realpath "$1")
assets=$2
live_begin 1600x1400x24

# Starts the program with the given environment; sets pal to its palette
# once the palette is laid out (its size is no longer the one it was made
# with, 100x100) and size to that size.
start_palette() {  # ENV...
  (cd "$assets" && exec env -u VELDRUNE_SCALE -u GDK_SCALE "$@" "$veldrune") >"$tmp/out" \
    2>"$tmp/out.stderr" &
  APP_PID=$!
  APP_STDERR=$tmp/out.stderr
  LIVE_PIDS+=("$APP_PID")
  pal=$(live_wait_window "Cloth Controls") || app_fail_with_state "no palette"
  laid_out() {
    size=$(xdotool getwindowgeometry "$pal" | awk '/Geometry/ {print $2}')
    [ -n "$size" ] && [ "$size" != 100x100 ]
  }
  live_until 10 laid_out || app_fail_with_state "the palette was never laid out"
  xdotool windowmove "$pal" 0 0
}

hints() {  # WINDOW: "MINxMIN MAXxMAX"
  xprop -id "$1" WM_NORMAL_HINTS |
    awk '/minimum size/ {min = $5 "x" $7} /maximum size/ {max = $5 "x" $7} END {print min, max}'
}

# Height in pixels of the ink of the palette's heading ("Veldrune"), in a
# screenshot once the palette shows its face colour and its text: the dark
# pixels of the window's top left part.
measure_heading() {  # WxH
  live_screenshot "$pal" "$tmp/shot.png"
  local w=${1%x*} h=${1#*x}
  # Painted at its laid-out size: the face colour at both ends of the part.
  live_colour_near "$(live_pixel "$tmp/shot.png" 2 2)" "214 211 206" || return 1
  live_colour_near "$(live_pixel "$tmp/shot.png" $((w - 2)) $((h - 2)))" "214 211 206" || return 1
  heading=$(convert "$tmp/shot.png" -crop "$1+0+0" +repage -colorspace gray -threshold 50% \
    -format '%@' info: | awk -Fx '{split($2, h, "+"); print h[1]}')
  [ "$heading" -gt 0 ]
}
heading_height() {  # WxH of the part to look at
  live_until 10 measure_heading "$1" || live_fail "the palette never showed its heading"
  echo "$heading"
}

within() {  # VALUE LOW HIGH (decimals)
  awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }'
}

start_palette VELDRUNE_SCALE=1
[ "$size" = "$APP_PALETTE_SIZE" ] || live_fail "palette at scale 1 is $size"
hinted() { [ "$(hints "$pal")" = "$size $size" ]; }
live_until 5 hinted || live_fail "size hints at scale 1: $(hints "$pal")"
xdotool windowsize "$pal" 500 300
answered() { [ "$(xdotool getwindowgeometry "$pal" | awk '/Geometry/ {print $2}')" = "$size" ]; }
live_until 5 answered || live_fail "a forced 500x300 stayed: $(xdotool getwindowgeometry "$pal")"
w1=${size%x*} h1=${size#*x}
text1=$(heading_height 160x40)
app_stop "$APP_PID"

for env in VELDRUNE_SCALE=2 GDK_SCALE=2 RESOURCES; do
  if [ "$env" = RESOURCES ]; then
    xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER $'Xft.dpi:\t192\n'
    start_palette
  else
    start_palette "$env"
  fi
  w2=${size%x*} h2=${size#*x}
  within "$(awk -v a="$w2" -v b="$w1" 'BEGIN {print a / b}')" 1.9 2.1 &&
    within "$(awk -v a="$h2" -v b="$h1" 'BEGIN {print a / b}')" 1.9 2.1 ||
    live_fail "$env: the palette is $size, at scale 1 ${w1}x$h1"
  live_until 5 hinted || live_fail "$env: size hints $(hints "$pal")"
  text2=$(heading_height 320x80)
  within "$(awk -v a="$text2" -v b="$text1" 'BEGIN {print a / b}')" 1.8 2.2 ||
    live_fail "$env: the heading is $text2 px tall, at scale 1 $text1 px"
  app_stop "$APP_PID"
done
echo PASS
