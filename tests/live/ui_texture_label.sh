#!/usr/bin/env bash
# The "Texture :" menu's button names what the cloth shows, through the real
# dialogs and menu: the carpet at start (the menu's one item), a/cloth.png
# (red), b/cloth.png (blue, "cloth (2)"), the red item chosen, b/cloth.png
# again, and the carpet chosen again. Each button picture is compared with
# the one taken when that texture first showed: different names draw
# different pixels. Then a name in CJK, 布料.png, and one of the marks a
# Latin-1 font would draw it as, ??.png: they too look different.
#   ui_texture_label.sh VELDRUNE ASSETS_DIR
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/app_lib.sh"
source "$(dirname "$0")/ui_lib.sh"
veldrune=$(realpath "$1")
assets=$2
live_begin
mkdir "$tmp/a" "$tmp/b"
convert -size 64x64 xc:'#ff0000' "PNG24:$tmp/a/cloth.png"
convert -size 64x64 xc:'#0000ff' "PNG24:$tmp/b/cloth.png"

app_start "$veldrune" "$assets" "$tmp/out"
ids=$(app_main_window)
read -r win pal <<<"$ids"
sleep 0.5

# The popup's button, the arrow left out, in palette pixels.
button=140x23+70+500

# Saves the button's picture as NAME.png in $tmp.
button_shot() {  # NAME
  live_screenshot "$pal" "$tmp/shot.png"
  convert "$tmp/shot.png" -crop "$button" +repage "$tmp/$1.png"
}

same_picture() {  # NAME NAME
  [ "$(compare -metric AE "$tmp/$1.png" "$tmp/$2.png" null: 2>&1 || true)" = 0 ]
}

load() {  # PATH
  ui_click "$pal" "${UI_LOAD_TEXTURE[@]}"
  ui_choose_file "$1"
  sleep 0.5
}

# Opens the menu and clicks its entry INDEX of COUNT (entries are of equal
# height, the first at the top).
choose() {  # INDEX COUNT
  local menu
  ui_click "$pal" "${UI_TEXTURE_POPUP[@]}"
  menu=$(live_wait_window "glow menu")
  eval "$(xdotool getwindowgeometry --shell "$menu")"
  xdotool mousemove --window "$menu" 10 $(( HEIGHT * (2 * $1 + 1) / (2 * $2) )) click 1
  live_wait_gone --onlyvisible --name '^glow menu$'
  sleep 0.5
}

count() { ui_count_window "$win" "$1"; }  # CONDITION

# The carpet: listed at start, the one entry, on the button.
ui_click "$pal" "${UI_TEXTURE_POPUP[@]}"
menu=$(live_wait_window "glow menu")
eval "$(xdotool getwindowgeometry --shell "$menu")"
one=$HEIGHT
xdotool mousemove --window "$pal" 20 20 click 1
live_wait_gone --onlyvisible --name '^glow menu$'
button_shot carpet
convert "$tmp/carpet.png" -format '%[fx:minima.intensity < 0.3]' info: | grep -qx 1 ||
  live_fail "no text on the button at start"

load "$tmp/a/cloth.png"
button_shot red
! same_picture red carpet || live_fail "a/cloth.png: the button still shows the carpet"
load "$tmp/b/cloth.png"
button_shot blue
! same_picture blue red || live_fail "b/cloth.png: the button still shows 'cloth'"
[ "$(count "$UI_PURE_BLUE")" -gt 20000 ] || live_fail "b/cloth.png: the cloth is not blue"

choose 1 3
button_shot now
same_picture now red || live_fail "the red item chosen: the button does not show it"
[ "$(count "$UI_PURE_RED")" -gt 20000 ] || live_fail "the red item chosen: the cloth is not red"

load "$tmp/b/cloth.png"
button_shot now
same_picture now blue || live_fail "b/cloth.png again: the button does not show 'cloth (2)'"
[ "$(count "$UI_PURE_BLUE")" -gt 20000 ] || live_fail "b/cloth.png again: the cloth is not blue"

choose 0 3
button_shot now
same_picture now carpet || live_fail "the carpet chosen: the button does not show it"
[ "$(count "$UI_PURE_BLUE")" -lt 100 ] || live_fail "the carpet chosen: the cloth is still blue"
mkdir "$tmp/c" "$tmp/d"
convert -size 64x64 xc:'#00ff00' "PNG24:$tmp/c/布料.png"
convert -size 64x64 xc:'#00ff00' "PNG24:$tmp/d/??.png"
load "$tmp/c/布料.png"
button_shot cjk
load "$tmp/d/??.png"
button_shot marks
! same_picture cjk marks || live_fail "布料.png and ??.png look alike on the button"
! same_picture cjk carpet || live_fail "布料.png: the button still shows the carpet"

[ ! -s "$tmp/out" ] || live_fail "output: '$(cat "$tmp/out")'"
echo "PASS (one entry: $one px high)"
