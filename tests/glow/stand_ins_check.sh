#!/usr/bin/env bash
# A program whose GLX definitions the linker hid must refuse to start with
# status 1 and a line naming the definition, before it makes any window.
set -uo pipefail
output=$("$1" 2>&1)
status=$?
if [ "$status" -ne 1 ]; then
  echo "exit status $status, expected 1; output: $output" >&2
  exit 1
fi
if ! grep -q '^glow: cannot start: glX[A-Za-z]* resolves to libGL' <<<"$output"; then
  echo "no refusal line in: $output" >&2
  exit 1
fi
