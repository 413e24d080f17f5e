#!/usr/bin/env bash
# "Load Texture" of a large image where zenity cannot be run (a PATH without
# it, on a private session bus): the file dialog and the progress window are
# kdialog's. The progress window ("Load Texture") opens while the load runs,
# its process a child of the program; a click on its Cancel button cancels
# the load (standard output says so, the cloth stays as it was, input goes
# through again); a load that ends closes it; a close of the main window or
# a SIGTERM during a load ends it with the program. Skipped (77) without
# kdialog or the D-Bus tools.
#   ui_load_kdialog.sh VELDRUNE ASSETS_DIR CLOSE_WINDOW
for program in kdialog kdialog_progress_helper dbus-send dbus-run-session; do
  if ! command -v "$program" >/dev/null; then
    echo "SKIP: $program is not installed (packages kdialog, dbus-bin, dbus-daemon)"
    exit 77
  fi
done
# The whole test on a session bus of its own, gone with it.
if [ -z "${VELDRUNE_LIVE_SESSION_BUS:-}" ]; then
  VELDRUNE_LIVE_SESSION_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/app_lib.sh"
source "$(dirname "$0")/ui_lib.sh"
veldrune=$(realpath "$1")
assets=$2 close_window=$3
live_begin

# The program's PATH: the programs it runs here (kdialog finds its progress
# window's helper on the PATH), and no zenity.
bin=$tmp/bin
mkdir "$bin"
for program in kdialog kdialog_progress_helper dbus-send; do
  ln -s "$(command -v "$program")" "$bin/$program"
done

# Seconds of decoding (random red noise: about 100 MB of JPEG, where a flat
# image decodes in well under a second): long enough for the half second
# before the progress window, kdialog's start and a click on its Cancel.
large="$tmp/large & red.jpg"
convert -size 8000x8000 xc:'#800000' -channel R +noise Random +channel -quality 95 "$large"
cancelled_line="texture load cancelled: '$large'"

kd_start() {  # OUT
  APP_STDERR=$1.stderr
  (cd "$assets" && PATH=$bin exec "$veldrune") >"$1" 2>"$APP_STDERR" &
  APP_PID=$!
  LIVE_PIDS+=("$APP_PID")
}
# Answers kdialog's open-file dialog with a path typed into its name field,
# which has the focus.
kd_choose_file() {  # PATH
  local id
  live_until "$UI_DIALOG_TIMEOUT" live_find --onlyvisible --classname '^kdialog$' ||
    app_fail_with_state "kdialog's open-file dialog did not appear within $UI_DIALOG_TIMEOUT s"
  id=$LIVE_ID
  sleep 0.3
  xdotool windowfocus --sync "$id"
  xdotool type --delay 10 "$1"
  sleep 0.3
  xdotool key Return
  live_wait_gone --onlyvisible --classname '^kdialog$'
}
load_large() {
  ui_click "$pal" "${UI_LOAD_TEXTURE[@]}"
  kd_choose_file "$large"
}
# Sets PROGRESS (the window) and HELPER (its process) once kdialog's
# progress window shows; its process must be a child of the program.
progress_window() {
  live_until "$UI_DIALOG_TIMEOUT" live_find --onlyvisible --classname '^kdialog_progress_helper$' ||
    app_fail_with_state "no kdialog progress window while the large image loads"
  PROGRESS=$LIVE_ID
  [ "$(xdotool getwindowname "$PROGRESS")" = "Load Texture" ] ||
    live_fail "progress window named '$(xdotool getwindowname "$PROGRESS")'"
  HELPER=$(xprop -id "$PROGRESS" _NET_WM_PID | awk '{print $3}')
  [ "$(ps -o ppid= -p "$HELPER" | tr -d ' ')" = "$APP_PID" ] ||
    live_fail "the progress window's process $HELPER is not a child of the program"
}
# Ended and waited for: a zombie still answers kill -0.
helper_reaped() { ! kill -0 "$HELPER" 2>/dev/null; }
# Ended; once the program has gone a zombie is its new parent's to reap.
helper_ended() {
  local state
  state=$(ps -o stat= -p "$HELPER" || true)
  [ -z "$state" ] || [[ $state == Z* ]]
}
# The program ends once the worker has finished the stage it is in: seconds
# for this image on a busy machine.
expect_end_after_stage() {  # STATUS WHAT
  local status=0
  live_until 60 live_ended "$APP_PID" || live_fail "$2: the program still runs after 60 s"
  wait "$APP_PID" || status=$?
  [ "$status" -eq "$1" ] || live_fail "$2: exit status $status"
}

# A click on the progress window's Cancel button.
kd_start "$tmp/out"
read -r win pal <<<"$(app_main_window)"
sleep 0.5
load_large
progress_window
# The button sits at the window's bottom right, about 80x24 pixels, 10 from
# either edge.
eval "$(xdotool getwindowgeometry --shell "$PROGRESS")"
sleep 0.3
xdotool mousemove --window "$PROGRESS" $((WIDTH - 50)) $((HEIGHT - 24)) click 1
live_until 30 grep -qxF "$cancelled_line" "$tmp/out" ||
  live_fail "no cancel line after Cancel; standard output: '$(tr '\n' '|' <"$tmp/out")'"
live_wait_gone --onlyvisible --classname '^kdialog_progress_helper$'
live_until 5 helper_reaped || live_fail "the progress window's process was not waited for"
ui_expect_cancel_changed_nothing "$win" "$pal" "$tmp/out" "$cancelled_line" "$close_window"

# A load that ends while the window shows closes it.
kd_start "$tmp/out"
read -r win pal <<<"$(app_main_window)"
sleep 0.5
load_large
progress_window
live_until 60 live_no_window --onlyvisible --classname '^kdialog_progress_helper$' ||
  live_fail "the progress window outlived the load by a minute"
live_until 5 helper_reaped || live_fail "the progress window's process was not waited for"
live_until 10 eval '[ "$(ui_count_window "$win" "$UI_PURE_RED")" -ge 2000 ]' ||
  live_fail "the cloth is not red after the load"
"$close_window" "$win"
live_expect_exit0 "$APP_PID" "closing after a load"
[ ! -s "$tmp/out" ] || live_fail "standard output: '$(tr '\n' '|' <"$tmp/out")'"
ui_expect_quiet_stderr "after a load"

# A close of the main window, and a SIGTERM, during a load.
kd_start "$tmp/out"
read -r win pal <<<"$(app_main_window)"
sleep 0.5
load_large
progress_window
"$close_window" "$win"
expect_end_after_stage 0 "closing the main window during a load"
live_until 5 helper_ended || live_fail "the progress window outlived the program"
[ "$(cat "$tmp/out")" = "$cancelled_line" ] || live_fail "standard output: '$(tr '\n' '|' <"$tmp/out")'"
ui_expect_quiet_stderr "closing the main window during a load"

kd_start "$tmp/out"
read -r win pal <<<"$(app_main_window)"
sleep 0.5
load_large
progress_window
kill -TERM "$APP_PID"
expect_end_after_stage 143 "SIGTERM during a load"
live_until 5 helper_ended || live_fail "the progress window outlived the program after SIGTERM"
echo "PASS"
