#!/usr/bin/env bash
# "Load Texture" of a large image while the program goes on: its progress
# window ("Load Texture", naming the file) opens while the load runs; its
# Cancel cancels the load (standard output says so, the cloth stays as it
# was, input goes through again); a close of the main window during a load
# ends the load, the progress window and the program, with status 0 and
# nothing on standard error (no X error); SIGTERM during the dialog or a
# load ends the dialog programs with ours, and the recording it leaves
# replays.
#   ui_load_jobs.sh VELDRUNE ASSETS_DIR CLOSE_WINDOW
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/app_lib.sh"
source "$(dirname "$0")/ui_lib.sh"
veldrune=$(realpath "$1")
assets=$2 close_window=$3
live_begin

# Seconds of decoding, long enough for zenity to start and be answered: red
# under heavy noise at full quality, which SOIL decodes on one thread for
# about 4 s on a fast machine (a flat image decodes, and its levels are made
# across the cores, in well under a second). Still red to the eye.
large="$tmp/large & red.jpg"
convert -size 8000x8000 xc:'#ff0000' -attenuate 2 +noise Gaussian -quality 100 "$large"
cancelled_line="texture load cancelled: '$large'"

progress_window() {
  live_until "$UI_DIALOG_TIMEOUT" live_find --onlyvisible --name '^Load Texture$' ||
    app_fail_with_state "no progress window while the large image loads"
  echo "$LIVE_ID"
}
load_large() {
  ui_click "$pal" "${UI_LOAD_TEXTURE[@]}"
  ui_choose_file "$large"
}
# The zenity programs of ours now (children of the program).
our_zenity() {
  OUR_ZENITY=$(pgrep -P "$APP_PID" -x zenity | tr '\n' ' ')
  [ -n "$OUR_ZENITY" ] || app_fail_with_state "no zenity of ours runs"
}
no_zenity_left() {
  local pid
  for pid in $OUR_ZENITY; do
    ! kill -0 "$pid" 2>/dev/null || return 1
  done
}
# The program ends once the worker has finished the stage it is in: seconds
# for this image on a busy machine.
expect_exit0_after_stage() {  # WHAT
  local status=0
  live_until 60 live_ended "$APP_PID" || live_fail "$1: the program still runs after 60 s"
  wait "$APP_PID" || status=$?
  [ "$status" -eq 0 ] || live_fail "$1: exit status $status"
}

# Cancel in the progress window.
app_start "$veldrune" "$assets" "$tmp/out"
read -r win pal <<<"$(app_main_window)"
sleep 0.5
load_large
progress=$(progress_window)
xprop -id "$progress" WM_NAME | grep -qF '"Load Texture"' || live_fail "progress window title"
xdotool windowfocus --sync "$progress"
xdotool key Escape
live_until 30 grep -qxF "$cancelled_line" "$tmp/out" ||
  live_fail "no cancel line; standard output: '$(tr '\n' '|' <"$tmp/out")'"
live_wait_gone --onlyvisible --name '^Load Texture$'
ui_expect_cancel_changed_nothing "$win" "$pal" "$tmp/out" "$cancelled_line" "$close_window"

# A close of the main window while the large image loads.
app_start "$veldrune" "$assets" "$tmp/out"
read -r win pal <<<"$(app_main_window)"
sleep 0.5
load_large
progress_window >/dev/null
our_zenity
"$close_window" "$win"
expect_exit0_after_stage "closing the main window during a load"
live_until 5 no_zenity_left || live_fail "the progress window outlived the program"
[ "$(cat "$tmp/out")" = "$cancelled_line" ] || live_fail "standard output: '$(tr '\n' '|' <"$tmp/out")'"
ui_expect_quiet_stderr "closing the main window during a load"

# SIGTERM while recording, during the dialog and during a load: our dialog
# programs end with ours, every line of the recording is whole, and the
# recording replays.
record_until_sigterm() {  # NAME WHEN
  local rec=$tmp/$1.session status=0
  (cd "$assets" && exec "$veldrune" --record "$rec") >"$tmp/$1.out" 2>"$tmp/$1.err" &
  APP_PID=$! APP_STDERR=$tmp/$1.err
  LIVE_PIDS+=("$APP_PID")
  read -r win pal <<<"$(app_main_window)"
  sleep 0.5
  ui_click "$pal" "${UI_LOAD_TEXTURE[@]}"
  if [ "$2" = dialog ]; then
    ui_wait_dialog >/dev/null
  else
    ui_choose_file "$large"
    progress_window >/dev/null
  fi
  our_zenity
  kill -TERM "$APP_PID"
  wait "$APP_PID" || status=$?
  [ "$status" -eq 143 ] || live_fail "SIGTERM during the $2: exit status $status"
  live_until 5 no_zenity_left || live_fail "SIGTERM during the $2: a zenity of ours still runs"
  [ "$(tail -c 1 "$rec" | od -An -c | tr -d ' ')" = '\n' ] ||
    live_fail "SIGTERM during the $2: the recording ends in a broken line"
  status=0
  (cd "$tmp" && "$veldrune" --replay "$rec") >"$tmp/$1.replay.out" 2>"$tmp/$1.replay.err" || status=$?
  [ "$status" -eq 0 ] ||
    live_fail "SIGTERM during the $2: the replay ended with $status: $(tr '\n' '|' <"$tmp/$1.replay.err")"
}
record_until_sigterm sigterm-dialog dialog
record_until_sigterm sigterm-load load
echo "PASS"
