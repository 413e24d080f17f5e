#!/usr/bin/env bash
# The palette through real X key events, recorded: Tab to the zoom slider
# and Home, to NegativeX and Space, to the ball's x slider and Right, to
# "Load Texture" and Return (the dialog answers a file whose texture name is
# 200 characters long), to the "Texture :" popup, whose menu Down opens and
# Up and Return choose from, and to "Create Force" and Space. The session
# file holds each widget's message in that order. With the palette near the
# screen's bottom-right corner, the menu of that long name stays on the
# screen, at most about two fifths of its width, above the button; with the
# screen split into two XRandR monitors, it stays inside the one that holds
# the button.
#   ui_keys.sh VELDRUNE ASSETS_DIR X_PROBE
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/app_lib.sh"
source "$(dirname "$0")/ui_lib.sh"
veldrune=$(realpath "$1")
assets=$(realpath "$2")
probe=$3
screen_w=1280 screen_h=1024
live_begin "${screen_w}x${screen_h}x24"
long=$(printf 'n%.0s' $(seq 200))
convert -size 64x64 xc:'#ff0000' "PNG24:$tmp/$long.png"

(cd "$assets" && exec "$veldrune" --record "$tmp/keys.vrec") >"$tmp/out" 2>"$tmp/out.stderr" &
APP_PID=$!
APP_STDERR=$tmp/out.stderr
LIVE_PIDS+=("$APP_PID")
ids=$(app_main_window)
read -r win pal <<<"$ids"
# Near the bottom-right corner: the menu fits neither below the popup's
# button nor right of its left end.
pal_x=$(( screen_w - 280 )) pal_y=$(( screen_h - ${APP_PALETTE_SIZE#*x} - 2 ))
xdotool windowmove "$pal" "$pal_x" "$pal_y"
sleep 0.5
# Keys go to the window under the pointer: a spot of the palette no widget
# takes.
xdotool mousemove --window "$pal" 5 5

# Zoom (the first widget), then NegativeX (four on), the ball's x slider.
xdotool key Tab key Home key Tab key Tab key Tab key Tab key space key Tab key Right
# NegativeY, the ball's y slider, NegativeZ, the ball's z slider, Load Texture.
xdotool key Tab key Tab key Tab key Tab key Tab key Return
ui_choose_file "$tmp/$long.png"
sleep 0.5
xdotool mousemove --window "$pal" 5 5 key Tab key Down
menu=$(live_wait_window "glow menu")
eval "$(xdotool getwindowgeometry --shell "$menu")"
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $(( X + WIDTH )) -le "$screen_w" ] &&
  [ $(( Y + HEIGHT )) -le "$screen_h" ] ||
  live_fail "the menu ${WIDTH}x${HEIGHT}+$X+$Y leaves the ${screen_w}x${screen_h} screen"
# Two fifths of the screen for the text, plus its padding and border.
[ "$WIDTH" -le $(( screen_w * 2 / 5 + 20 )) ] || live_fail "the menu is $WIDTH px wide"
[ $(( Y + HEIGHT )) -le $(( pal_y + UI_TEXTURE_POPUP[1] )) ] ||
  live_fail "the menu (y $Y, $HEIGHT px tall) is not above the button"
# The long name is current (it shows); Up chooses the carpet.
xdotool key Up key Return
ui_wait_gone "glow menu"

# Two monitors, split left of the button's middle (the button's left end is
# on the left one): the menu opens inside the right one, 180 px wide.
split=$(( screen_w - 180 ))
"$probe" split "$split" >/dev/null || live_fail "no two monitors"
xdotool key Down
menu=$(live_wait_window "glow menu")
eval "$(xdotool getwindowgeometry --shell "$menu")"
[ "$X" -ge "$split" ] && [ $(( X + WIDTH )) -le "$screen_w" ] ||
  live_fail "the menu ${WIDTH}x${HEIGHT}+$X+$Y leaves the monitor right of $split"
xdotool key Escape
ui_wait_gone "glow menu"
xdotool key Tab key space
live_wait_window "Force 1 Control Window" >/dev/null
kill -TERM "$APP_PID"
wait "$APP_PID" 2>/dev/null || true

got=$(awk '$1 == "slider" || $1 == "check" || $1 == "button" || $1 == "popup" {
  printf "%s %s %s%s|", $1, $3, $4, ($1 == "popup" || $1 == "check" ? " " $5 : "") }' "$tmp/keys.vrec")
expected="slider palette zoom|check palette negative-x 1|slider palette ball-x|"
expected+="button palette load-texture|popup palette texture 0|button palette create-force|"
[ "$got" = "$expected" ] || live_fail "recorded '$got', expected '$expected'"
# Home puts the zoom slider at its minimum, 1, to the bit.
grep -q '^slider [0-9]* palette zoom 0x1p+0$' "$tmp/keys.vrec" ||
  live_fail "zoom: $(grep 'palette zoom' "$tmp/keys.vrec")"
echo "PASS (menu ${WIDTH}x${HEIGHT}+$X+$Y)"
