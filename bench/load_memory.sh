#!/usr/bin/env bash
# Memory of "Load Texture" in the real program: for each IMAGE, starts the
# simulator on a private Xvfb (recording the session, whose `load` line says
# when the load has ended), lets it settle, loads the image through the
# palette's button and the real file dialog, and prints the peak resident
# memory (VmHWM) at rest and once the load has ended, and what the load added.
#   bench/load_memory.sh VELDRUNE IMAGE...
# Run it from a folder holding 20-carpet-texture.jpg (assets/).
set -euo pipefail
veldrune=$(realpath "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/live/lib.sh"
source "$here/../tests/live/app_lib.sh"
source "$here/../tests/live/ui_lib.sh"
live_begin

peak_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status"; }
loaded() { grep -q '^load ' "$tmp/session.vrec"; }

printf '%-40s %12s %12s %12s  %s\n' image "rest KB" "peak KB" "added KB" outcome
for image in "$@"; do
  image=$(realpath "$image")
  rm -f "$tmp/session.vrec"
  APP_STDERR=$tmp/out.stderr
  (exec "$veldrune" --record "$tmp/session.vrec") >"$tmp/out" 2>"$APP_STDERR" &
  APP_PID=$!
  LIVE_PIDS+=("$APP_PID")
  read -r _ pal <<<"$(app_main_window)"
  sleep 2
  rest=$(peak_kb "$APP_PID")
  ui_click "$pal" "${UI_LOAD_TEXTURE[@]}"
  ui_choose_file "$image"
  live_until 300 loaded || app_fail_with_state "the load of $image did not end in 300 s"
  peak=$(peak_kb "$APP_PID")
  outcome=$(grep '^load ' "$tmp/session.vrec" | head -n1 | cut -d' ' -f3-)
  printf '%-40s %12s %12s %12s  %s\n' "$(basename "$image")" "$rest" "$peak" "$((peak - rest))" "$outcome"
  app_stop "$APP_PID"
done
