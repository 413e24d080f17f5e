#!/usr/bin/env bash
# Builds the session reader's fuzzer with clang (ASan + UBSan + libFuzzer),
# apart from the CMake build, and runs it for a given time on one core.
#   tools/fuzz/run-session-fuzz.sh [seconds] [more libFuzzer options]   (default 300 s)
# Work files go to build-fuzz/session/: corpus/ grows from run to run, seeded
# from tests/fuzz/sessions; findings land in artifacts/ and belong, once
# mended, in tests/fuzz/sessions.
set -euo pipefail

main() {
  cd "$(dirname "$0")/../.."
  seconds=${1:-300}
  shift || true
  out=build-fuzz/session
  mkdir -p "$out/corpus" "$out/artifacts"
  clang++ -std=c++20 -fsanitize=address,undefined,fuzzer -fno-sanitize-recover=all \
    -fno-omit-frame-pointer -g -O1 -I. \
    tools/fuzz/session_fuzzer.cpp record/session.cpp record/session_format.cpp \
    record/session_grammar.cpp record/session_tokens.cpp record/session_hash.cpp \
    -o "$out/session_fuzzer"
  export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  "$out/session_fuzzer" -max_total_time="$seconds" -max_len=4096 \
    -dict=tools/fuzz/session.dict -artifact_prefix="$out/artifacts/" -print_final_stats=1 "$@" \
    "$out/corpus" tests/fuzz/sessions
}
main "$@"
exit
