#!/usr/bin/env bash
# A replay's outputs that cannot be written, through the real program: a
# video or frames past a file-size limit or on a full disk end with status 8
# and one line that names only the frames written whole, leaving no video;
# a recording past a file-size limit says so once and the program goes on,
# and what it wrote replays; a render too large for memory is refused before
# any window; the progress line shows on a terminal only, and not --quiet.
#   session_outputs.sh VELDRUNE ASSETS_DIR
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/app_lib.sh"
veldrune=$(realpath "$1")
assets=$(realpath "$2")
live_begin
cd "$tmp"

app_record_idle "$veldrune" "$assets" "$tmp/s.vrec"
frames=$(grep -c '^frame ' s.vrec)

# Status 8 and one line holding TEXT; nothing of the video anywhere.
failed() {  # STATUS NAME TEXT
  local status=$1 name=$2 text=$3
  [ "$status" -eq 8 ] || live_fail "$name: status $status, not 8: $(cat "$name.err")"
  [ "$(wc -l <"$name.err")" -eq 1 ] || live_fail "$name: not one line: $(cat "$name.err")"
  grep -qE -- "$text" "$name.err" || live_fail "$name: expected '$text', got: $(cat "$name.err")"
  [ -z "$(find . -name '*.mkv' -o -name '.veldrune-*')" ] || live_fail "$name: left $(find . -name '*.mkv' -o -name '.veldrune-*')"
}

# Past a file-size limit (in KB): ffmpeg's write fails with EFBIG rather than
# a signal ending either program.
status=0
(ulimit -f 8 && exec "$veldrune" --replay s.vrec --video limited.mkv --every-frame -geometry +0+0) \
  >/dev/null 2>limited.err || status=$?
failed "$status" limited "^veldrune: replay stopped after [0-9]+ of $frames frames: ffmpeg: .*File too large.*; no video written to limited\.mkv$"

# PNG frames past it: none is left cut short, and the line claims none.
mkdir small
status=0
(ulimit -f 16 && exec "$veldrune" --replay s.vrec --frames small --overwrite -geometry +0+0) \
  >/dev/null 2>small.err || status=$?
failed "$status" small "frame-0000[0-9]+\.png: File too large; small holds no frames$"
[ -z "$(ls -A small)" ] || live_fail "frames cut short were left: $(ls -A small)"

# A full disk (small file systems, as root): the frames that fit are named
# and each is a whole PNG; the video fails the same way.
mkdir full
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=1m tmpfs full 2>/dev/null; then
  trap 'umount "$tmp/full" 2>/dev/null; live_cleanup' EXIT
  status=0
  "$veldrune" --replay s.vrec --frames full/frames --every-frame -geometry +0+0 >/dev/null 2>disk.err ||
    status=$?
  failed "$status" disk "No space left on device; full/frames holds frames 1 to [0-9]+ only$"
  last=$(sed -n 's/.*holds frames 1 to \([0-9]*\) only$/\1/p' disk.err)
  for ((f = 1; f <= last; f++)); do
    identify "$(printf 'full/frames/frame-%06d.png' "$f")" >/dev/null ||
      live_fail "frame $f is named but not whole"
  done
  umount full
  mount -t tmpfs -o size=64k tmpfs full
  status=0
  "$veldrune" --replay s.vrec --video full/v.mkv --size 1280x720 --every-frame -geometry +0+0 \
    >/dev/null 2>diskvideo.err || status=$?
  failed "$status" diskvideo "ffmpeg: .*No space left on device.*; no video written to full/v\.mkv$"
  [ -z "$(ls -A full)" ] || live_fail "the full disk holds $(ls -A full)"
  umount full
  trap live_cleanup EXIT
else
  echo "session_outputs: no tmpfs mount here (not root?): full disk not tried"
fi

# The recorder past a limit says so once and keeps running; the lines it
# wrote replay (the last cut short is dropped with a warning).
(cd "$assets" && ulimit -f 4 && exec "$veldrune" --record "$tmp/cut.vrec" -geometry 640x480+0+0) \
  >/dev/null 2>cut.err &
pid=$!
LIVE_PIDS+=("$pid")
live_until 30 grep -qs "can no longer be written" cut.err || live_fail "the recorder did not say so: $(cat cut.err)"
sleep 0.5
kill -0 "$pid" 2>/dev/null || live_fail "the recorder ended past its file's limit"
kill -TERM "$pid"
wait "$pid" 2>/dev/null || true
[ "$(grep -c 'can no longer be written' cut.err)" -eq 1 ] || live_fail "said more than once: $(cat cut.err)"
"$veldrune" --replay cut.vrec -geometry +0+0 2>cutreplay.err ||
  live_fail "the cut recording does not replay: $(cat cutreplay.err)"
grep -qE "replay matched all [0-9]+ frames" cutreplay.err || live_fail "cut: $(cat cutreplay.err)"

# A render that cannot fit in memory is refused before any window opens.
status=0
timeout 20 "$veldrune" --replay s.vrec --size 8192x8192 --video huge.mkv >/dev/null 2>huge.err ||
  status=$?
[ "$status" -eq 2 ] || live_fail "8192x8192: status $status: $(cat huge.err)"
[ "$(wc -l <huge.err)" -eq 1 ] && grep -qF -- "--size 8192x8192: a render of that size needs" huge.err ||
  live_fail "8192x8192: $(cat huge.err)"

# Progress on a terminal (script gives the program one), erased before the
# closing line; nothing of it through a pipe, nor with --quiet.
{ echo "veldrune-session 2"; echo "size 1 320 240"
  for ((f = 1; f <= 3000; f++)); do echo "frame $f 0000000000000000 0000000000000000"; done
} >long.vrec
script -qfec "'$veldrune' --replay long.vrec --no-check -geometry +0+0" /dev/null >tty.out ||
  live_fail "the replay on a terminal failed: $(cat -v tty.out)"
grep -qaE $'\rveldrune: frame [0-9]+ of 3000 \\([0-9]+%\\), [0-9.]+ frames/s, .* left\e\\[K' tty.out ||
  live_fail "no progress line on the terminal: $(cat -v tty.out)"
grep -qaF $'\r\e[K'"veldrune: replay rendered without checking all 3000 frames" tty.out ||
  live_fail "the closing line does not follow the erased progress: $(cat -v tty.out)"
script -qfec "'$veldrune' --replay long.vrec --no-check --quiet -geometry +0+0" /dev/null >quiet.out ||
  live_fail "the quiet replay failed: $(cat -v quiet.out)"
! grep -qa "of 3000" quiet.out || live_fail "--quiet showed progress: $(cat -v quiet.out)"
"$veldrune" --replay long.vrec --no-check -geometry +0+0 >/dev/null 2>piped.err
! grep -qa "of 3000" piped.err || live_fail "progress through a pipe: $(cat -v piped.err)"
echo "session_outputs: all checks passed"
