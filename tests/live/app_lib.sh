# Helpers shared by the main window's live tests; source after lib.sh.

# Starts the simulator in a folder with its standard output into OUT (the
# program flushes its error line as it prints it) and its standard error into
# OUT.stderr; sets APP_PID and APP_STDERR.
app_start() {
  local veldrune=$1 dir=$2 out=$3
  APP_STDERR=$out.stderr
  (cd "$dir" && exec "$veldrune") >"$out" 2>"$APP_STDERR" &
  APP_PID=$!
  LIVE_PIDS+=("$APP_PID")
}

# Says whether the program started by app_start is still running, with the
# end of its standard error, and fails.
app_fail_with_state() {  # MESSAGE
  local state=running
  kill -0 "$APP_PID" 2>/dev/null || state="not running"
  live_fail "$1; the program is $state; its standard error ends: $(tail -n 20 "$APP_STDERR" | tr '\n' '|')"
}

# The palette's size once laid out.
APP_PALETTE_SIZE=327x565

# Waits for the main window and the laid-out palette, moves the palette aside
# (with no window manager both land at the origin) and the main window to
# (0, 0); prints the ids of the main window and of the palette, for
#   ids=$(app_main_window); read -r win pal <<<"$ids"
# (a failure inside a here-string's substitution would go unnoticed).
app_main_window() {
  local win pal
  win=$(live_wait_window "Veldrune") || app_fail_with_state "no main window"
  pal=$(live_wait_window "Cloth Controls" 10 "$APP_PALETTE_SIZE") || app_fail_with_state "no palette"
  xdotool windowmove "$pal" 700 0
  xdotool windowmove "$win" 0 0
  echo "$win $pal"
}

# Yellow ball pixels: red and green alike and lit, blue 0 (the ball's colour
# has no blue and neither light adds any). Prints the bounding box of those
# pixels in a screenshot as "w h x y" (w = 0 when there are none).
app_ball_box() {
  convert "$1" -channel R -fx 'r > 0.23 && g > 0.23 && b < 0.02 && abs(r - g) < 0.06' -separate \
    -format '%@' info: | tr 'x+' '  '
}

# Number of pixels of a screenshot, or of the region WxH+X+Y of it, for
# which an -fx condition holds.
app_count() {  # SHOT CONDITION [WxH+X+Y]
  local crop=()
  [ -z "${3:-}" ] || crop=(-crop "$3" +repage)
  convert "$1" "${crop[@]}" -channel R -fx "$2" -separate -format '%[fx:round(mean * w * h)]' info:
}

# Ends a program started by app_start and waits until the X server has
# dropped its windows, so that a later search cannot find a stale one.
app_stop() {
  local pid=$1
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  live_wait_gone --name '^Veldrune$'
}

# Records FILE: a short session of the idle cloth (40 frames at least), run
# from ASSETS_DIR and ended by SIGTERM as a user's may be.
app_record_idle() {  # VELDRUNE ASSETS_DIR FILE
  local pid
  (cd "$2" && exec "$1" --record "$3" -geometry 640x480+0+0) >/dev/null 2>&1 &
  pid=$!
  LIVE_PIDS+=("$pid")
  live_until 30 grep -qs '^frame 40 ' "$3" || live_fail "no 40 frames recorded"
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
}
