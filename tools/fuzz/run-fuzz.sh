#!/usr/bin/env bash
# Builds the image fuzzer with clang (ASan + UBSan + libFuzzer), apart from the
# CMake build, and runs it for a given time on one core: the image check,
# SOIL, and the second decoder on what SOIL refuses.
#   tools/fuzz/run-fuzz.sh [seconds] [more libFuzzer options]   (default 600 s)
# A long unattended run that goes on past each finding:
#   tools/fuzz/run-fuzz.sh 1800 -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1
# Work files go to build-fuzz/: corpus/ grows from run to run, seeded from
# tests/fuzz/samples and tests/fuzz/regressions; crashes, hangs and slow
# inputs land in artifacts/ and belong, once mended, in tests/fuzz/regressions.
# A few bytes may declare an image up to the check's limits (2^26 pixels),
# which SOIL then fills in seconds under ASan: hence the 30 s timeout.
#
# SOIL itself is built instrumented from Debian's source package when the
# archive serves it (fetched with a private apt list into build-fuzz/, never
# into the tree); otherwise the fuzzer links the installed libSOIL, and the
# next runs skip the attempt until build-fuzz/soil is removed.
# VELDRUNE_FUZZ_SOIL=installed links the installed libSOIL whatever the
# archive serves (CI's short run: what it finds does not depend on the
# network, nor on SOIL's own faults that the check has not yet learnt of).
set -euo pipefail

# The whole script is one function, read before it runs, so that editing the
# file during a long run cannot change what the rest of the run does.
main() {
  cd "$(dirname "$0")/../.."
  seconds=${1:-600}
  shift || true
  out=build-fuzz
  mkdir -p "$out/corpus" "$out/artifacts"
  sanitize=(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g -O1)

  soil=(-lSOIL)
  installed_only=false
  [ "${VELDRUNE_FUZZ_SOIL:-}" = installed ] && installed_only=true
  if ! $installed_only && [ ! -f "$out/soil/built" ] && [ ! -f "$out/soil/unavailable" ]; then
    rm -rf "$out/soil" && mkdir -p "$out/soil/apt/lists/partial" "$out/soil/src"
    echo "deb-src http://deb.debian.org/debian bookworm main" > "$out/soil/apt/sources.list"
    apt_private=(-o "Dir::Etc::SourceList=$PWD/$out/soil/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
                 -o "Dir::State::Lists=$PWD/$out/soil/apt/lists" -qq)
    if apt-get "${apt_private[@]}" update >/dev/null 2>&1 &&
       (cd "$out/soil/src" && apt-get "${apt_private[@]}" source libsoil >/dev/null 2>&1); then
      srcdir=$(find "$out/soil/src" -mindepth 2 -maxdepth 2 -name src -type d | head -n 1)
      root=$PWD
      # Address checks only: SOIL's 2008 code shifts past a word's width in
      # its own inflate, undefined in C but no fault of ours to stop on.
      (cd "$out/soil" && clang -c -fsanitize=address,fuzzer-no-link -fno-omit-frame-pointer -g -O1 \
        "$root/$srcdir"/*.c)
      touch "$out/soil/built"
    else
      touch "$out/soil/unavailable"
    fi
  fi
  if $installed_only; then
    echo "run-fuzz: VELDRUNE_FUZZ_SOIL=installed: fuzzing the installed, uninstrumented libSOIL" >&2
  elif [ -f "$out/soil/unavailable" ]; then
    echo "run-fuzz: SOIL's source package is not available; fuzzing the installed, uninstrumented libSOIL" >&2
  fi
  if ! $installed_only && [ -f "$out/soil/built" ]; then
    soil=(-DVELDRUNE_FUZZ_INSTRUMENTED_SOIL "$out"/soil/*.o -lGL)
  fi

  # GdkPixbuf and its JPEG, PNG and BMP loaders are Debian's, not instrumented:
  # AddressSanitizer sees their copies through the intercepted memcpy and
  # friends, the guard page their reads past the input, valgrind the rest
  # (replay-valgrind.sh).
  clang++ -std=c++20 "${sanitize[@]}" -fsanitize=fuzzer -I. \
    tools/fuzz/image_fuzzer.cpp images/*.cpp \
    $(pkg-config --cflags gdk-pixbuf-2.0) "${soil[@]}" -lz $(pkg-config --libs gdk-pixbuf-2.0) \
    -o "$out/image_fuzzer"

  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  "$out/image_fuzzer" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -max_len=65536 \
    -dict=tools/fuzz/image.dict -artifact_prefix="$out/artifacts/" -print_final_stats=1 "$@" \
    "$out/corpus" tests/fuzz/samples tests/fuzz/regressions
}
main "$@"
exit
