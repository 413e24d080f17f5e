#!/usr/bin/env bash
# A program whose GLX and Xlib definitions the linker hid must be told that the
# toolkit cannot start, with a line naming the definition, before it makes any
# window (stand_ins_check.cpp answers with status 3 and that line).
#   stand_ins_check.sh PROGRAM [NAME LIBRARY]   (default: any glX function, libGL)
set -uo pipefail
name=${2:-'glX[A-Za-z]*'}
library=${3:-libGL}
output=$("$1" 2>&1)
status=$?
if [ "$status" -ne 3 ]; then
  echo "exit status $status, expected 3; output: $output" >&2
  exit 1
fi
if ! grep -q "^stand-ins missing: cannot start: $name resolves to $library's definition" <<<"$output"; then
  echo "no refusal line in: $output" >&2
  exit 1
fi
