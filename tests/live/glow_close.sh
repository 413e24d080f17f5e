#!/usr/bin/env bash
# Closing windows the way a window manager does. The demo's canvas overrides
# the close hook (prints, deletes itself, the program goes on); the palette
# keeps the default, which ends the program with status 0. Also checks that
# the canvas gets only the events its mask names (no keyboard).
#   glow_close.sh GLOW_DEMO CLOSE_WINDOW
source "$(dirname "$0")/lib.sh"
demo=$1 close_window=$2
live_begin

"$demo" >"$tmp/out" 2>"$tmp/err" &
pid=$!
LIVE_PIDS+=($pid)
palette=$(live_wait_window "glow demo" 10 261x252)
canvas=$(live_wait_window "glow demo canvas")

# Waits until a line matching the pattern has been printed.
wait_line() {
  live_until 10 grep -q -- "$1" "$tmp/out" ||
    live_fail "no line '$1'; output: $(tr '\n' '|' <"$tmp/out")"
}

xdotool mousemove --window "$canvas" 50 60 key a click 1
wait_line '^up 0 50 60$'
grep -q '^down 0 50 60$' "$tmp/out" || live_fail "no button press in the canvas"
if grep -q '^key' "$tmp/out"; then live_fail "the canvas got a key without asking for keys"; fi

"$close_window" "$canvas"
wait_line '^canvas closed$'
wait_line '^canvas destroyed$'
sleep 0.3
kill -0 "$pid" 2>/dev/null || live_fail "the program ended when the canvas closed"
if xdotool search --onlyvisible --name '^glow demo canvas$' >/dev/null 2>&1; then
  live_fail "the canvas is still on screen"
fi

# The palette still works after the canvas has gone.
eval "$(awk '$1 == "layout" && $2 == "button" { printf "bx=%d by=%d\n", $3 + 5, $4 + 5 }' "$tmp/out")"
xdotool mousemove --window "$palette" "$bx" "$by" click 1
wait_line '^button$'

"$close_window" "$palette"
live_expect_exit0 "$pid" "closing the palette"
echo "glow close: all checks passed"
