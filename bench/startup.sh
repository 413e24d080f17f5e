#!/usr/bin/env bash
# Start-up time of the real program: from its start to its palette shown at
# its laid-out size (any size but the 100x100 it is made with), polled every
# few milliseconds with xdotool. Runs each given program ROUNDS times,
# alternating between them, and prints each one's median in milliseconds.
# Needs $DISPLAY (an X server without a window manager) and the carpet image
# in the working folder:
#   cd assets && ../bench/startup.sh ROUNDS VELDRUNE...
set -u
rounds=$1
shift

laid_out_ms() {  # VELDRUNE
  local start pid id size now
  start=$(date +%s%N)
  "$1" >/dev/null 2>&1 &
  pid=$!
  while :; do
    id=$(xdotool search --onlyvisible --name '^Cloth Controls$' 2>/dev/null | head -n1)
    if [ -n "$id" ]; then
      size=$(xdotool getwindowgeometry "$id" 2>/dev/null | awk '/Geometry/ {print $2}')
      if [ -n "$size" ] && [ "$size" != 100x100 ]; then
        now=$(date +%s%N)
        break
      fi
    fi
  done
  kill "$pid"
  wait "$pid" 2>/dev/null
  # The X server drops the windows of the program that ended.
  while xdotool search --name '^Cloth Controls$' >/dev/null 2>&1; do :; done
  echo $(( (now - start) / 1000000 ))
}

declare -A times
for ((round = 0; round < rounds; round++)); do
  for program in "$@"; do
    times[$program]+="$(laid_out_ms "$program") "
  done
done
for program in "$@"; do
  median=$(tr ' ' '\n' <<<"${times[$program]}" | grep . | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}')
  echo "$program: start-up ${median} ms (median of $rounds)"
done
