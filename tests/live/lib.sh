# Shared helpers for the live tests: each test runs its programs on a private
# Xvfb server, so window positions, focus and screenshots are its own.
# Source it, then call live_begin.

set -euo pipefail

LIVE_PIDS=()
LIVE_TMP=
# True once PID has ended (gone, or a zombie not yet waited for).
live_pid_gone() {
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 0
  [ -z "$state" ] || [ "$state" = Z ]
}
# Ends what was started, the last first, each before the one started before
# it: programs before the X server they draw on, which would otherwise go
# while a program is inside a GL call. One that has not ended after 5 s of
# SIGTERM is killed.
live_cleanup() {
  local i pid tries
  for ((i = ${#LIVE_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${LIVE_PIDS[i]}
    kill "$pid" 2>/dev/null || continue
    for ((tries = 0; tries < 50; tries++)); do
      live_pid_gone "$pid" && break
      sleep 0.1
    done
    live_pid_gone "$pid" || kill -KILL "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  if [ -n "$LIVE_TMP" ]; then rm -rf "$LIVE_TMP"; fi
}
trap live_cleanup EXIT

live_fail() { echo "FAIL: $*" >&2; exit 1; }

# Starts Xvfb on a free display (WxHxD, default 1280x1024x24) and exports
# DISPLAY. An X server resets when its last client leaves and refuses
# connections meanwhile: xdotool polling for a window that is not up yet is
# often that last client, so the server runs with -noreset.
live_start_xvfb() {
  local screen=${1:-1280x1024x24} fd display_number
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 "$screen" -nolisten tcp -noreset >/dev/null 2>&1 &
  LIVE_PIDS+=($!)
  read -r -t 10 -u "$fd" display_number || live_fail "Xvfb did not start"
  export DISPLAY=":$display_number"
}

# Starts a private Xvfb and makes the scratch folder $tmp; both go at exit.
# The desktop programs a test runs keep their state in $tmp too (openbox's
# log, GTK's recently used files, Qt's dialog history and runtime folder,
# Mesa's shader cache), not under $HOME or /tmp/runtime-$USER, where a suite
# running beside this one writes the same names and a dialog would open where
# an earlier run left it.
live_begin() {
  live_start_xvfb "$@"
  LIVE_TMP=$(mktemp -d)
  tmp=$LIVE_TMP
  export XDG_CONFIG_HOME=$tmp/.config XDG_CACHE_HOME=$tmp/.cache XDG_DATA_HOME=$tmp/.local/share
  export XDG_RUNTIME_DIR=$tmp/.runtime
  mkdir -m 700 "$XDG_RUNTIME_DIR"
}

# Runs CMD every 50 ms until it succeeds; returns 1 once SECONDS (a whole
# number) have passed without success. CMD runs in this shell, so what it
# sets stays visible to the caller (for a failure message).
live_until() {  # SECONDS CMD...
  local deadline
  deadline=$(( $(date +%s%N) + $1 * 1000000000 ))
  shift
  until "$@"; do
    [ "$(date +%s%N)" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# Sets LIVE_ID to the first window that `xdotool search` finds with these
# arguments; false when there is none.
live_find() {  # SEARCH_ARGS...
  LIVE_ID=$(xdotool search "$@" 2>/dev/null | head -n1 || true)
  [ -n "$LIVE_ID" ]
}

# live_find, and when SIZE (WxH) is not empty the window must have that
# size; LIVE_GEOMETRY keeps the size last seen.
live_find_sized() {  # SIZE SEARCH_ARGS...
  local size=$1
  shift
  live_find "$@" || return 1
  [ -n "$size" ] || return 0
  LIVE_GEOMETRY=$(xdotool getwindowgeometry "$LIVE_ID" 2>/dev/null | awk '/Geometry/ {print $2}' || true)
  [ "$LIVE_GEOMETRY" = "$size" ]
}

# Prints the id of the first visible window whose name matches exactly and,
# when SIZE (WxH) is given, whose size is SIZE; waits up to the timeout in
# seconds (default 10). GLUT maps a window at the size it was created with
# and applies a later resize only at the next turn of its event loop, so a
# toolkit palette is briefly visible before its layout, at its first size; a
# click then would miss its widgets.
live_wait_window() {  # NAME [TIMEOUT] [SIZE]
  local name=$1 timeout=${2:-10} size=${3:-}
  LIVE_GEOMETRY=""
  live_until "$timeout" live_find_sized "$size" --onlyvisible --name "^${name}\$" ||
    live_fail "window '$name'${size:+ at $size} did not appear within ${timeout}s${LIVE_GEOMETRY:+ (last at $LIVE_GEOMETRY)}"
  echo "$LIVE_ID"
}

live_no_window() { ! live_find "$@"; }
live_ended() { ! kill -0 "$1" 2>/dev/null; }

# Waits up to 10 s until `xdotool search` with these arguments finds nothing.
live_wait_gone() {  # SEARCH_ARGS...
  live_until 10 live_no_window "$@" ||
    live_fail "a window found by 'xdotool search $*' is still there after 10 s"
}

# Waits up to 10 s for a program to end, then requires exit status 0.
live_expect_exit0() {  # PID WHAT
  local status=0
  live_until 10 live_ended "$1" || live_fail "$2: the program still runs after 10 s"
  wait "$1" || status=$?
  [ "$status" -eq 0 ] || live_fail "$2: exit status $status"
}

# Prints "R G B" (0-255) of the pixel at x y of a PNG file.
live_pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:
}

# Saves a screenshot of a window (or "root") to a PNG file.
live_screenshot() {
  import -window "$1" "$2"
}

# True when two colours "R G B" are within the tolerance per channel (default 3).
live_colour_near() {
  local tol=${3:-3} a b i
  read -r -a a <<<"$1"; read -r -a b <<<"$2"
  for i in 0 1 2; do
    local d=$(( a[i] - b[i] )); d=${d#-}
    [ "$d" -le "$tol" ] || return 1
  done
}
