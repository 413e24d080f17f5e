# Shared helpers for the live tests: each test runs its programs on a private
# Xvfb server, so window positions, focus and screenshots are its own.
# Source it, then call live_begin.

set -euo pipefail

LIVE_PIDS=()
LIVE_TMP=
live_cleanup() {
  local pid
  for pid in "${LIVE_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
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
live_begin() {
  live_start_xvfb "$@"
  LIVE_TMP=$(mktemp -d)
  tmp=$LIVE_TMP
}

# Prints the id of the first visible window whose name matches exactly and,
# when SIZE (WxH) is given, whose size is SIZE; polls every 50 ms, up to the
# timeout in seconds (default 10). GLUT maps a window at the size it was
# created with and applies a later resize only at the next turn of its event
# loop, so a toolkit palette is briefly visible before its layout, at its
# first size; a click then would miss its widgets.
live_wait_window() {  # NAME [TIMEOUT] [SIZE]
  local name=$1 timeout=${2:-10} size=${3:-} id geometry="" deadline
  deadline=$(( $(date +%s%N) + timeout * 1000000000 ))
  while [ "$(date +%s%N)" -lt "$deadline" ]; do
    id=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | head -n1 || true)
    if [ -n "$id" ] && [ -n "$size" ]; then
      geometry=$(xdotool getwindowgeometry "$id" 2>/dev/null | awk '/Geometry/ {print $2}' || true)
      [ "$geometry" = "$size" ] || id=""
    fi
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.05
  done
  live_fail "window '$name'${size:+ at $size} did not appear within ${timeout}s${geometry:+ (last at $geometry)}"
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
