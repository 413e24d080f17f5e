#!/usr/bin/env bash
# "Load Texture" through the real open-file dialog: a plain red image turns
# the cloth red, a second (blue) image turns it blue, choosing the menu's
# first item brings the carpet back, and a second click on the popup opens its
# menu again, whose second item brings the red back. The menu's first opening
# is drawn whole: the same picture as the second.
#   ui_texture.sh VELDRUNE ASSETS_DIR
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/app_lib.sh"
source "$(dirname "$0")/ui_lib.sh"
veldrune=$(realpath "$1")
assets=$2
live_begin
mkdir "$tmp/my pictures"
convert -size 64x64 xc:'#ff0000' "PNG24:$tmp/my pictures/plain.red.png"
convert -size 64x64 xc:'#0000ff' "PNG24:$tmp/my pictures/blue.png"

app_start "$veldrune" "$assets" "$tmp/out"
ids=$(app_main_window)
read -r win pal <<<"$ids"
sleep 0.5

# Pixels of the main window that meet CONDITION now.
count() { ui_count_window "$win" "$1"; }  # CONDITION

carpet=$(count "$UI_PURE_RED")

ui_click "$pal" "${UI_LOAD_TEXTURE[@]}"
ui_choose_file "$tmp/my pictures/plain.red.png"
sleep 0.5
red=$(count "$UI_PURE_RED")
[ "$red" -gt 20000 ] && [ "$red" -gt $(( 5 * carpet )) ] ||
  live_fail "red image: $red red pixels (carpet: $carpet)"

ui_click "$pal" "${UI_LOAD_TEXTURE[@]}"
ui_choose_file "$tmp/my pictures/blue.png"
sleep 0.5
blue=$(count "$UI_PURE_BLUE")
[ "$blue" -gt 20000 ] || live_fail "blue image: $blue blue pixels"
[ "$(count "$UI_PURE_RED")" -lt 100 ] || live_fail "red left after the blue image"

# Open the popup twice, closing it with Escape in between: the first
# opening is drawn whole, the same picture as the second (an opening drawn
# before its window had its size, or not at all, leaves part of it black or
# stale). Then choose its first item, the carpet; the menu opens under the
# popup's button.
open_menu() {  # SHOT
  ui_click "$pal" "${UI_TEXTURE_POPUP[@]}"
  menu=$(live_wait_window "glow menu")
  sleep 0.5
  live_screenshot "$menu" "$1"
}
open_menu "$tmp/menu-first.png"
xdotool key Escape
live_wait_gone --onlyvisible --name '^glow menu$'
open_menu "$tmp/menu-second.png"
differ=$(compare -metric AE "$tmp/menu-first.png" "$tmp/menu-second.png" null: 2>&1 || true)
[ "$differ" = 0 ] || live_fail "the menu's first opening differs from its second in $differ pixels"
xdotool mousemove --window "$menu" 20 5 click 1
live_wait_gone --onlyvisible --name '^glow menu$'
sleep 0.5
red=$(count "$UI_PURE_RED")
[ "$red" -le $(( carpet + 100 )) ] || live_fail "first item chosen: $red red pixels (carpet: $carpet)"
[ "$(count "$UI_PURE_BLUE")" -lt 100 ] || live_fail "blue left after choosing the first item"

# A second click on the popup opens the menu again; its second entry (of
# three) brings the red back.
ui_click "$pal" "${UI_TEXTURE_POPUP[@]}"
menu=$(live_wait_window "glow menu")
eval "$(xdotool getwindowgeometry --shell "$menu")"
xdotool mousemove --window "$menu" 20 $(( HEIGHT / 2 )) click 1
live_wait_gone --onlyvisible --name '^glow menu$'
sleep 0.5
red=$(count "$UI_PURE_RED")
[ "$red" -gt 20000 ] || live_fail "second item chosen: $red red pixels"
[ ! -s "$tmp/out" ] || live_fail "output: '$(cat "$tmp/out")'"
echo "PASS (red $red px, blue $blue px, carpet's pure red $carpet px)"
