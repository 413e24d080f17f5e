#!/usr/bin/env bash
# "Load Texture" through the real dialogs, for files that share a name or
# cannot be loaded: a/cloth.png (red) then b/cloth.png (blue) turns the cloth
# blue under a menu item of its own; a/cloth.png again turns it red without a
# third item. A GIF opens zenity's error window with the reason, prints the
# one error line, and leaves the cloth red and the menu as it was.
#   ui_texture_choice.sh VELDRUNE ASSETS_DIR
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/app_lib.sh"
source "$(dirname "$0")/ui_lib.sh"
veldrune=$(realpath "$1")
assets=$2
live_begin
mkdir "$tmp/a" "$tmp/b"
convert -size 64x64 xc:'#ff0000' "PNG24:$tmp/a/cloth.png"
convert -size 64x64 xc:'#0000ff' "PNG24:$tmp/b/cloth.png"
convert -size 64x64 xc:'#00ff00' "$tmp/b/green.gif"

app_start "$veldrune" "$assets" "$tmp/out"
ids=$(app_main_window)
read -r win pal <<<"$ids"
sleep 0.5

# Pixels of the main window that meet CONDITION now.
count() { ui_count_window "$win" "$1"; }  # CONDITION

load() {  # PATH
  ui_click "$pal" "${UI_LOAD_TEXTURE[@]}"
  ui_choose_file "$1"
  sleep 0.5
}

# The number of entries of the "Texture :" menu, from the height of its
# window; the menu is closed again with a click outside it.
menu_entries() {
  local menu one
  ui_click "$pal" "${UI_TEXTURE_POPUP[@]}"
  menu=$(live_wait_window "glow menu")
  eval "$(xdotool getwindowgeometry --shell "$menu")"
  xdotool mousemove --window "$pal" 20 20 click 1
  live_wait_gone --onlyvisible --name '^glow menu$'
  echo "$HEIGHT"
}

load "$tmp/a/cloth.png"
one=$(menu_entries)
load "$tmp/b/cloth.png"
blue=$(count "$UI_PURE_BLUE")
[ "$blue" -gt 20000 ] || live_fail "b/cloth.png: $blue blue pixels"
[ "$(count "$UI_PURE_RED")" -lt 100 ] || live_fail "b/cloth.png: red left"
two=$(menu_entries)
[ "$two" -gt "$one" ] || live_fail "the menu did not grow for b/cloth.png ($one px, then $two px)"

load "$tmp/a/cloth.png"
red=$(count "$UI_PURE_RED")
[ "$red" -gt 20000 ] || live_fail "a/cloth.png again: $red red pixels"
[ "$(menu_entries)" = "$two" ] || live_fail "a/cloth.png again added an item"

# The GIF: once the open-file dialog has gone, a zenity window titled
# "Veldrune" is the error window.
ui_click "$pal" "${UI_LOAD_TEXTURE[@]}"
ui_choose_file "$tmp/b/green.gif"
ui_close_error_window
sleep 0.5
red=$(count "$UI_PURE_RED")
[ "$red" -gt 20000 ] || live_fail "after the GIF: $red red pixels"
[ "$(menu_entries)" = "$two" ] || live_fail "the GIF added an item"
expected="SOIL loading error: 'Image not of any known type, or corrupt'"
[ "$(cat "$tmp/out")" = "$expected" ] || live_fail "output: '$(cat "$tmp/out")'"
echo "PASS (menu $one px, then $two px; red $red px)"
