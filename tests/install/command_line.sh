#!/usr/bin/env bash
# The program's own options, answered without a display: --help and
# --version print on standard output and exit 0; with neither and no
# display, one line and a status of its own, 6 (before, GLUT's error and
# status 1, which also means a diverged replay).
#   command_line.sh VELDRUNE VERSION
set -euo pipefail
veldrune=$1
version=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs the program with no display at all; sets status, out and err.
run() {
  status=0
  env -u DISPLAY "$veldrune" "$@" >"$tmp/out" 2>"$tmp/err" || status=$?
  out=$(cat "$tmp/out")
  err=$(cat "$tmp/err")
}

run --version
[ "$status" -eq 0 ] || fail "--version: exit status $status"
[ "$out" = "veldrune $version" ] || fail "--version printed '$out'"
[ -z "$err" ] || fail "--version wrote on standard error: $err"

# GLUT's options before ours: still answered without opening a window.
for args in "--help" "-geometry 800x600+50+620 --help" "-display :99 --help --version"; do
  # shellcheck disable=SC2086
  run $args
  [ "$status" -eq 0 ] || fail "$args: exit status $status"
  [ -z "$err" ] || fail "$args wrote on standard error: $err"
  [ "$(head -n1 <<<"$out")" = "Usage: veldrune [OPTION]..." ] || fail "$args: first line '$(head -n1 <<<"$out")'"
  for option in --help --version --record --overwrite --replay --texture-dir --frames --video \
    --fps --every-frame --size --no-check --quiet -display -geometry -iconic -direct -indirect -sync -gldebug; do
    grep -q -- "^  $option " <<<"$out" || fail "$args: help does not list $option"
  done
done

# The command line, session options and the session to replay are checked
# before any window opens: each mistake is one line on standard error naming
# it, and status 2.
printf 'veldrune-session 1\nframe 1 00000000000000aa' >"$tmp/cut.vrec"
printf 'veldrune-session 1\nframe 1 00000000000000aa\n' >"$tmp/ok.vrec"
while IFS='|' read -r args expected; do
  # shellcheck disable=SC2086
  run $args
  [ "$status" -eq 2 ] || fail "$args: exit status $status"
  [ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "$args: standard error is not one line: $err"
  grep -qF -- "$expected" <<<"$err" || fail "$args: expected '$expected', got '$err'"
done <<EOF_CASES
--replay $tmp/cut.vrec|cut.vrec: line 2: the session ends before its first frame
--replay $tmp/missing.vrec|missing.vrec: No such file or directory
--frames $tmp/f|--frames goes with --replay
--replay $tmp/ok.vrec --size=64x48|--size goes with --replay and --video or --frames
--replay=$tmp/ok.vrec --fps=0|--fps takes a whole number
--overwrite=yes|--overwrite takes no value
--hepl|unknown option '--hepl' (did you mean --help?)
--replay $tmp/ok.vrec --video $tmp|--video $tmp: a folder, not a file
--replay $tmp/ok.vrec --video /dev/full|--video /dev/full: a device, not a file
--replay $tmp/ok.vrec --video $tmp/none/v.mp4|--video $tmp/none/v.mp4: there is no folder $tmp/none
--replay $tmp/ok.vrec --video $tmp/v.xyz|--video $tmp/v.xyz: ffmpeg cannot write a video of that name
--replay $tmp/ok.vrec --video /proc/v.mp4|--video /proc/v.mp4: cannot write in /proc
--replay $tmp/ok.vrec --video $tmp/ok.vrec|ok.vrec: exists; --overwrite replaces it
--replay $tmp/ok.vrec --frames /proc|--frames /proc: cannot write in it
--quiet|--quiet goes with --replay
--record $tmp/r.vrec --replay $tmp/ok.vrec|--record and --replay cannot go together
--replay $tmp/ok.vrec --fps 0|--fps takes a whole number
--replay|--replay needs a value
--reply $tmp/ok.vrec|unknown option '--reply'
-geometry abc|-geometry 'abc' is not WIDTHxHEIGHT
-geometry 640x480+0|-geometry '640x480+0' is not
-sync stray.png|unexpected argument 'stray.png'
-display|-display needs a value
-direct -indirect|-direct and -indirect cannot go together
EOF_CASES

# Without a display and without our options, the program ends before GLUT
# can; GLUT's -display names the display, as GLUT would take it.
no_display=6
run -geometry 800x600
[ "$status" -eq "$no_display" ] || fail "no display: exit status $status"
[ -z "$out" ] || fail "no display: printed '$out'"
[ "$err" = "veldrune: cannot open an X display: DISPLAY is not set" ] || fail "no display: standard error '$err'"
run -display :65000
[ "$status" -eq "$no_display" ] || fail "-display :65000: exit status $status"
[ "$err" = "veldrune: cannot open the X display :65000" ] ||
  fail "-display :65000: standard error '$err'"
# VELDRUNE_SIMD: an accepted path goes on to the display (status 6 without one);
# anything else stops the program first with one line and status 2.
for value in plain sse2; do
  VELDRUNE_SIMD=$value run -geometry 800x600
  [ "$status" -eq "$no_display" ] || fail "VELDRUNE_SIMD=$value: exit status $status"
done
for value in bogus AVX2 scalar "avx2 " "sse2,avx2"; do
  VELDRUNE_SIMD=$value run
  [ "$status" -eq 2 ] || fail "VELDRUNE_SIMD='$value': exit status $status"
  [ -z "$out" ] || fail "VELDRUNE_SIMD='$value': printed '$out'"
  [ "$(wc -l <<<"$err")" -eq 1 ] || fail "VELDRUNE_SIMD='$value': more than one line: $err"
  [ "$err" = "veldrune: VELDRUNE_SIMD=$value: unknown path; use plain, sse2, avx2 or avx512" ] ||
    fail "VELDRUNE_SIMD='$value': standard error '$err'"
done
# --help is still answered whatever the variable holds.
VELDRUNE_SIMD=bogus run --help
[ "$status" -eq 0 ] || fail "--help with a bad VELDRUNE_SIMD: exit status $status"
grep -q "VELDRUNE_SIMD=plain|sse2|avx2|avx512" <<<"$out" || fail "help does not name VELDRUNE_SIMD"
echo PASS
