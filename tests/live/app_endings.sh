#!/usr/bin/env bash
# How the program ends when something outside ends it.
# - The main window or the palette destroyed by another client (xdotool
#   windowclose), idle, during the file dialog, during a load and during a
#   replay, ends it as a close does: status 0 (a replay's 3, "stopped"), a
#   line naming the window, no X error, no dialog program left. Before, the
#   X error ended it with status 1 inside the GL driver, or left it waiting
#   on the driver's lock for good.
# - SIGTERM, SIGINT and SIGHUP end it within 2 s in every state: idle, the
#   dialog, a load, a replay (in its own words, status 3) and a replay whose
#   ffmpeg takes nothing (a stand-in that never reads), and while a close
#   waits for a load's worker to finish its stage; a second signal ends the
#   stalled replay at once.
#   app_endings.sh VELDRUNE ASSETS_DIR
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/app_lib.sh"
source "$(dirname "$0")/ui_lib.sh"
veldrune=$(realpath "$1")
assets=$2
live_begin

# Seconds of decoding (ui_load_jobs.sh says why this one).
large="$tmp/large.jpg"
convert -size 8000x8000 xc:'#ff0000' -attenuate 2 +noise Gaussian -quality 100 "$large"
# A replay of many frames and no events lasts far longer than any case here.
{
  echo "veldrune-session 2"
  echo "size 1 320 240"
  awk 'BEGIN { for (f = 1; f <= 100000; f++) printf "frame %d 0000000000000000 0000000000000000\n", f }'
} >"$tmp/long.vrec"
# An ffmpeg that answers the program's check of the video's name at start
# (two frames it is asked for), then never reads its standard input.
mkdir "$tmp/bin"
printf '#!/bin/sh\ncase " $* " in *" -frames:v "*) exit 0 ;; esac\nexec sleep 600\n' >"$tmp/bin/ffmpeg"
chmod +x "$tmp/bin/ffmpeg"

# Starts the program and brings it into STATE; sets APP_PID, APP_STDERR,
# win and pal.
start_in() {  # STATE
  local out=$tmp/$1.out
  case $1 in
    replay | stalled)
      local video=()
      [ "$1" = replay ] || video=(--video "$tmp/stalled-$RANDOM.mp4")
      APP_STDERR=$out.stderr
      (cd "$tmp" && PATH="$tmp/bin:$PATH" exec "$veldrune" --replay long.vrec --no-check \
        "${video[@]}" -geometry +0+0) >"$out" 2>"$APP_STDERR" &
      APP_PID=$!
      LIVE_PIDS+=("$APP_PID")
      win=$(live_wait_window Veldrune) || app_fail_with_state "$1: no main window"
      pal=$(live_wait_window "Cloth Controls") || app_fail_with_state "$1: no palette"
      # Frames enough to fill the pipe of an ffmpeg that takes none.
      sleep 1
      ;;
    *)
      app_start "$veldrune" "$assets" "$out"
      read -r win pal <<<"$(app_main_window)"
      sleep 0.5
      ;;
  esac
  case $1 in
    dialog)
      ui_click "$pal" "${UI_LOAD_TEXTURE[@]}"
      ui_wait_dialog >/dev/null
      ;;
    load)
      ui_click "$pal" "${UI_LOAD_TEXTURE[@]}"
      ui_choose_file "$large"
      live_until "$UI_DIALOG_TIMEOUT" live_find --onlyvisible --name '^Load Texture$' ||
        app_fail_with_state "no progress window while the large image loads"
      ;;
  esac
  OURS=$(pgrep -P "$APP_PID" | tr '\n' ' ' || true)
}

# Waits up to SECONDS for the program to end; sets STATUS and ELAPSED_MS
# (from START_NS).
expect_end_within() {  # SECONDS WHAT
  live_until "$1" live_ended "$APP_PID" ||
    app_fail_with_state "$2: still running after $1 s"
  ELAPSED_MS=$(( ($(date +%s%N) - START_NS) / 1000000 ))
  STATUS=0
  wait "$APP_PID" || STATUS=$?
}

# The programs the program had started have gone with it (the stand-in
# ffmpeg is ended here: nothing of ours knows it).
expect_children_gone() {  # WHAT
  local pid
  for pid in $OURS; do
    if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = sleep ]; then
      kill "$pid" 2>/dev/null || true
      continue
    fi
    live_until 5 live_pid_gone "$pid" || live_fail "$1: a program of ours ($pid) outlived it"
  done
}

expect_no_x_error() {  # WHAT
  ! grep -qE 'X Error|X protocol error|BadDrawable|BadWindow' "$APP_STDERR" ||
    live_fail "$1: an X error: $(tr '\n' '|' <"$APP_STDERR")"
}

# Window destroyed from outside: STATE TARGET (win or pal) NAME STATUS
destroyed_cases=(
  "idle win Veldrune 0"
  "idle pal Cloth Controls 0"
  "dialog win Veldrune 0"
  "dialog pal Cloth Controls 0"
  "load win Veldrune 0"
  "load pal Cloth Controls 0"
  "replay win Veldrune 3"
  "replay pal Cloth Controls 3"
)
for c in "${destroyed_cases[@]}"; do
  read -r state target rest <<<"$c"
  want=${rest##* } name=${rest% *}
  what="$name destroyed ($state)"
  start_in "$state"
  START_NS=$(date +%s%N)
  xdotool windowclose "${!target}"
  # A load ends once its worker has finished the stage it is in.
  expect_end_within 60 "$what"
  [ "$STATUS" -eq "$want" ] || live_fail "$what: status $STATUS, not $want: $(tr '\n' '|' <"$APP_STDERR")"
  grep -qxF "veldrune: the window \"$name\" was destroyed by another program" "$APP_STDERR" ||
    live_fail "$what: no line naming the window: $(tr '\n' '|' <"$APP_STDERR")"
  expect_no_x_error "$what"
  if [ "$state" = replay ]; then
    grep -q "^veldrune: replay stopped after [0-9]* of 100000 frames: the .* was closed$" \
      "$APP_STDERR" || live_fail "$what: no replay line: $(tr '\n' '|' <"$APP_STDERR")"
  fi
  expect_children_gone "$what"
done

# Signals: STATE SIGNALS STATUS SECONDS
signal_cases=(
  "idle TERM 143 2"
  "idle INT 130 2"
  "idle HUP 129 2"
  "dialog INT 130 2"
  "load HUP 129 2"
  "load TERM 143 2"
  "replay TERM 3 2"
  "stalled TERM 143 2"
)
for c in "${signal_cases[@]}"; do
  read -r state signal want seconds <<<"$c"
  what="SIG$signal ($state)"
  start_in "$state"
  START_NS=$(date +%s%N)
  kill -"$signal" "$APP_PID"
  expect_end_within "$seconds" "$what"
  [ "$STATUS" -eq "$want" ] || live_fail "$what: status $STATUS, not $want: $(tr '\n' '|' <"$APP_STDERR")"
  [ "$ELAPSED_MS" -le $((seconds * 1000)) ] || live_fail "$what: ended after $ELAPSED_MS ms"
  if [ "$state" = replay ]; then
    grep -q "^veldrune: replay stopped after [0-9]* of 100000 frames: a signal came" \
      "$APP_STDERR" || live_fail "$what: no replay line: $(tr '\n' '|' <"$APP_STDERR")"
  fi
  expect_no_x_error "$what"
  expect_children_gone "$what"
done

# Inside an ending: the main window closed during a load waits for the
# worker to finish its stage (seconds); a signal then ends it all the same.
start_in load
xdotool windowclose "$win"
sleep 0.3
live_ended "$APP_PID" && live_fail "the close during a load ended before the signal came"
START_NS=$(date +%s%N)
kill -TERM "$APP_PID"
expect_end_within 2 "SIGTERM (closing during a load)"
[ "$STATUS" -eq 143 ] || live_fail "SIGTERM (closing during a load): status $STATUS"
expect_children_gone "SIGTERM (closing during a load)"

# A second signal at once: the stalled replay, which the first alone ends
# only after its grace.
# (Two signals sent before the first is taken are one.)
start_in stalled
kill -TERM "$APP_PID"
sleep 0.2
START_NS=$(date +%s%N)
kill -TERM "$APP_PID"
expect_end_within 2 "two SIGTERMs (stalled)"
[ "$STATUS" -eq 143 ] || live_fail "two SIGTERMs (stalled): status $STATUS"
[ "$ELAPSED_MS" -lt 500 ] || live_fail "two SIGTERMs (stalled): ended after $ELAPSED_MS ms"
expect_children_gone "two SIGTERMs (stalled)"
echo "PASS"
