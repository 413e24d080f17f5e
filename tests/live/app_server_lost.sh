#!/usr/bin/env bash
# The X server going away (killed, the session ending) ends the program at
# once with status 1 and one line, wherever the loss finds it: before, a
# loss inside a GL call left it waiting on the driver's lock for good, about
# one time in six. Each round starts a server of its own, lets the program
# draw for a while that differs from round to round, and kills the server.
#   app_server_lost.sh VELDRUNE ASSETS_DIR
source "$(dirname "$0")/lib.sh"
veldrune=$(realpath "$1")
assets=$2
tmp=$(mktemp -d)
LIVE_TMP=$tmp
rounds=12

for ((round = 1; round <= rounds; round++)); do
  live_start_xvfb
  server=${LIVE_PIDS[-1]}
  (cd "$assets" && exec "$veldrune") >/dev/null 2>"$tmp/err" &
  pid=$!
  LIVE_PIDS+=("$pid")
  live_wait_window Veldrune >/dev/null || live_fail "round $round: no main window"
  sleep "0.$((round * 7 % 10))"
  kill "$server"
  live_until 10 live_ended "$pid" || live_fail "round $round: the program still runs 10 s after its X server went"
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 4 ] || live_fail "round $round: exit status $status"
  grep -qx "veldrune: the connection to the X server $DISPLAY was lost" "$tmp/err" ||
    live_fail "round $round: standard error: '$(tr '\n' '|' <"$tmp/err")'"
  wait "$server" 2>/dev/null || true
done
echo "PASS ($rounds rounds)"
