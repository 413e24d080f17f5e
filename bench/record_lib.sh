# Shared by the replay benches: records a session of the real program while
# one drag turns the view, for SECONDS, into FILE (under live_begin's $tmp).
#   bench_record_session VELDRUNE FILE SECONDS
bench_record_session() {
  local pid win
  "$1" --record "$2" -geometry 640x480+0+0 >/dev/null 2>&1 &
  pid=$!
  LIVE_PIDS+=("$pid")
  win=$(live_wait_window Veldrune)
  xdotool mousemove --window "$win" 200 100 mousedown 1 mousemove --window "$win" 420 180 mouseup 1
  sleep "$3"
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
}
