#!/usr/bin/env bash
# Replays the fuzz corpus, the saved regressions and the samples through the
# image check, SOIL and the second decoder under valgrind: SOIL and GdkPixbuf
# are not instrumented, so heap reads and writes out of bounds inside them
# show only here.
#   tools/fuzz/replay-valgrind.sh [files...]   (default: everything above)
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build-fuzz
mkdir -p "$out"
clang++ -std=c++20 -gdwarf-4 -O1 -I. $(pkg-config --cflags gdk-pixbuf-2.0) tools/fuzz/image_fuzzer.cpp \
  tools/fuzz/replay_main.cpp images/*.cpp \
  -lSOIL -lz $(pkg-config --libs gdk-pixbuf-2.0) -o "$out/image_replay"
if [ $# -eq 0 ]; then
  set -- $(find "$out/corpus" tests/fuzz/regressions tests/fuzz/samples -type f 2>/dev/null | sort)
fi
# Batches keep each valgrind run short; each report in the log follows the
# "replay: <file>" line of the input that caused it.
log="$out/replay-valgrind.log"
status=0
printf '%s\n' "$@" | xargs -n 200 valgrind -q --error-exitcode=99 "$out/image_replay" > "$log" 2>&1 || status=$?
grep -B1 -A8 '^==' "$log" || true
if [ "$status" -eq 0 ]; then
  echo "replay-valgrind: $# inputs, no errors"
else
  echo "replay-valgrind: $# inputs, errors above (full log: $log)"
fi
exit "$status"
