#!/usr/bin/env bash
# Installs the build into a scratch prefix and starts the program as the
# desktop entry does, in a scratch home folder that has no texture: the
# installed files are in place and valid (the AppStream metainfo by
# appstreamcli, with the entry and icons it points at), the window
# "Veldrune" shows the textured cloth, carries the class the entry names and
# an icon, nothing is printed, and "Load Texture" opens the file dialog in
# the home folder.
#   install_desktop.sh BUILD_DIR LIVE_DIR
set -euo pipefail
build=$1
live=$2
source "$live/lib.sh"
source "$live/app_lib.sh"
source "$live/ui_lib.sh"
live_begin
prefix=$tmp/prefix
home=$tmp/home
mkdir "$home"

cmake --install "$build" --prefix "$prefix" >"$tmp/install.log"
for file in bin/veldrune share/veldrune/20-carpet-texture.jpg share/applications/veldrune.desktop \
    share/man/man1/veldrune.1.gz share/doc/veldrune/copyright \
    share/metainfo/org.example.veldrune.metainfo.xml \
    share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/veldrune.png; do
  [ -f "$prefix/$file" ] || live_fail "not installed: $file"
done
for n in 16 32 48 64 128 256; do
  size=$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${n}x${n}/apps/veldrune.png")
  [ "$size" = "${n}x${n}" ] || live_fail "the ${n}x${n} icon is $size"
done
entry=$prefix/share/applications/veldrune.desktop
desktop-file-validate "$entry" || live_fail "desktop-file-validate rejects the entry"
# Offline: the metainfo's home page is not fetched.
appstreamcli validate --no-net "$prefix/share/metainfo/org.example.veldrune.metainfo.xml" \
  >"$tmp/appstream.log" 2>&1 || live_fail "appstreamcli: $(cat "$tmp/appstream.log")"
appstreamcli validate-tree --no-net "$prefix" >"$tmp/appstream-tree.log" 2>&1 ||
  live_fail "appstreamcli validate-tree: $(cat "$tmp/appstream-tree.log")"
if command -v man >/dev/null; then
  warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/veldrune.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || live_fail "manual page: $warnings"
fi

# The entry's command, with its field codes dropped, found through PATH as a
# launcher finds it; no Path= key, so it runs where the launcher is: here,
# the home folder.
exec_line=$(sed -n 's/^Exec=//p' "$entry")
read -r -a command <<<"${exec_line//%[fFuUik]/}"
[ "${command[0]}" = veldrune ] || live_fail "Exec= runs '${command[0]}'"
! grep -q '^Path=' "$entry" || live_fail "the entry sets a working folder"
(cd "$home" && exec env HOME="$home" PATH="$prefix/bin:$PATH" "${command[@]}") \
  >"$tmp/out" 2>"$tmp/err" &
APP_PID=$!
APP_STDERR=$tmp/err
LIVE_PIDS+=("$APP_PID")
ids=$(app_main_window)
read -r win pal <<<"$ids"
[ "$(xdotool getwindowname "$win")" = "Veldrune" ] || live_fail "title '$(xdotool getwindowname "$win")'"
# A taskbar matches the window to the entry by its class; the icon is built
# into the program, so the installed copy has it too.
wm_class=$(xprop -id "$win" -notype WM_CLASS)
startup_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ "$wm_class" = "WM_CLASS = \"veldrune\", \"$startup_class\"" ] ||
  live_fail "the window's $wm_class, the entry's StartupWMClass '$startup_class'"
# Read whole first: grep -q would end the pipe early, and xprop, killed by
# SIGPIPE while it still prints the larger icons, would fail the pipeline.
icons=$(xprop -id "$win" _NET_WM_ICON)
grep -q 'Icon (64 x 64)' <<<"$icons" || live_fail "no 64 x 64 window icon"

# The carpet's red field, as in the start-up test of the program in assets/.
sleep 2
live_screenshot "$win" "$tmp/frame.png"
red=$(app_count "$tmp/frame.png" 'r > 0.1 && r > 2 * b && g < 0.6 * r')
[ "$red" -gt 3000 ] || live_fail "only $red pixels of the carpet's red field"
[ ! -s "$tmp/out" ] || live_fail "printed: $(cat "$tmp/out")"
[ ! -s "$tmp/err" ] || live_fail "wrote on standard error: $(cat "$tmp/err")"

# The file dialog opens in the home folder: zenity is asked for it, and its
# side bar marks "Home" (second row), not "Recent" (first row).
ui_click "$pal" "${UI_LOAD_TEXTURE[@]}"
dialog=$(ui_wait_dialog)
zenity_pid=$(xdotool getwindowpid "$dialog") || live_fail "the dialog's window names no process"
tr '\0' '\n' <"/proc/$zenity_pid/cmdline" | grep -qx -- "--filename=$home/" ||
  live_fail "zenity runs as: $(tr '\0' ' ' <"/proc/$zenity_pid/cmdline")"
home_marked() {
  live_screenshot "$dialog" "$tmp/dialog.png"
  read -r hr hg hb <<<"$(live_pixel "$tmp/dialog.png" 100 59)"
  read -r rr _ _ <<<"$(live_pixel "$tmp/dialog.png" 100 21)"
  [ "$hb" -gt 150 ] && [ "$hr" -lt 120 ] && [ "$rr" -gt 200 ]
}
live_until 5 home_marked || live_fail "the dialog's side bar does not mark Home (row colour $hr $hg $hb)"
xdotool windowfocus --sync "$dialog" key Escape
ui_wait_dialog_gone
sleep 0.5
[ ! -s "$tmp/out" ] || live_fail "printed after the dialog: $(cat "$tmp/out")"

app_stop "$APP_PID"
echo PASS
