#!/usr/bin/env bash
# Session files and a replay's outputs, through the real program: inputs
# that must be refused at once with one line and status 2; a replay read
# from a pipe; videos of an odd size and at --size 1280x720, read back with
# ffprobe; a video named like an ffmpeg protocol; a link planted among the
# frame files; a diverged render that leaves no video; a replay ended by a
# closed window or a signal (status 3); a replay whose window is covered.
#   session_files.sh VELDRUNE ASSETS_DIR CLOSE_WINDOW
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/app_lib.sh"
veldrune=$(realpath "$1")
assets=$(realpath "$2")
close_window=$3
live_begin
cd "$tmp"

app_record_idle "$veldrune" "$assets" "$tmp/s.vrec"
frames=$(grep -c '^frame ' s.vrec)

# Each: status 2, one line on stderr holding the text, and no window ever
# made (the refusal comes first); the harness's time limit stands for "at
# once" (a read of /dev/zero or a FIFO would never end).
refused() {  # TEXT ARGS...
  local text=$1 status=0
  shift
  timeout 20 "$veldrune" "$@" >/dev/null 2>refused.err || status=$?
  [ "$status" -eq 2 ] || live_fail "$*: status $status, not 2: $(cat refused.err)"
  [ "$(wc -l <refused.err)" -eq 1 ] || live_fail "$*: stderr is not one line: $(cat refused.err)"
  grep -qF -- "$text" refused.err || live_fail "$*: expected '$text', got: $(cat refused.err)"
}
mkdir folder
truncate -s 2G sparse.vrec
mkfifo texture.fifo
sed 's/^size 1 640 480$/size 1 0 0/' s.vrec >zero.vrec
sed 's/^size 1 640 480$/size 1 20000 20000/' s.vrec >huge.vrec
sed 's/^size 1 640 480$/size 1 32768 32768/' s.vrec >beyond.vrec
sed '/^size 1 /a slider 1 palette zoom nan' s.vrec >nan.vrec
sed 's/^frame 2 /frame 1000000000000 /' s.vrec >jump.vrec
sed 's|^default-texture 1 "[^"]*" [0-9a-f]*$|default-texture 1 "'"$tmp"'/texture.fifo" 00000000000000aa|' \
  s.vrec >fifo.vrec
grep -q texture.fifo fifo.vrec || live_fail "no default texture line to point at the FIFO"
mkdir frames-taken && touch frames-taken/frame-000001.png
refused "a folder, not a session file" --replay folder
refused "not a regular file or a pipe" --replay /dev/zero
refused "longer than 64 MB" --replay sparse.vrec
refused "bad width '0'" --replay zero.vrec
refused "does not fit this display" --replay huge.vrec
refused "bad width '32768'" --replay beyond.vrec
refused "bad slider value 'nan'" --replay nan.vrec
refused "frame 1000000000000 is out of order" --replay jump.vrec
refused "texture.fifo' is gone (not a regular file)" --replay fifo.vrec
refused "exists; --overwrite replaces it" --record s.vrec
refused "holds frame files already" --replay s.vrec --frames frames-taken
refused "a\\x0ab: No such file" --replay "a
b"

# A pipe is read to its end: `veldrune --replay <(zcat s.vrec.gz)`.
"$veldrune" --replay <(cat s.vrec) -geometry +0+0 2>pipe.err ||
  live_fail "the replay from a pipe failed: $(cat pipe.err)"

# Odd sides are padded to even ones; --no-check renders a session edited by
# hand (its picture hashes name another size) and says so once.
sed 's/^size 1 640 480$/size 1 641 481/' s.vrec >odd.vrec
"$veldrune" --replay odd.vrec --no-check --video odd.mp4 --every-frame -geometry +0+0 2>odd.err ||
  live_fail "the odd-size video failed: $(cat odd.err)"
[ "$(grep -c -- '--no-check' odd.err)" -eq 1 ] || live_fail "--no-check not said once: $(cat odd.err)"
probe() { ffprobe -v error -count_frames -show_entries stream=width,height,nb_read_frames -of csv=p=0 "$1"; }
[ "$(probe odd.mp4)" = "642,482,$frames" ] || live_fail "odd.mp4 is $(probe odd.mp4), not 642,482,$frames"

# --size renders every frame at that size while the window keeps its own.
"$veldrune" --replay s.vrec --size 1280x720 --video wide.mp4 --every-frame -geometry +0+0 2>wide.err ||
  live_fail "the 1280x720 render failed: $(cat wide.err)"
[ "$(probe wide.mp4)" = "1280,720,$frames" ] || live_fail "wide.mp4 is $(probe wide.mp4)"

# "pipe:1.mkv" is a file name here, not ffmpeg's standard output.
"$veldrune" --replay s.vrec --video pipe:1.mkv --every-frame -geometry +0+0 >stdout.bin 2>named.err ||
  live_fail "the video named pipe:1.mkv failed: $(cat named.err)"
[ ! -s stdout.bin ] || live_fail "the video went to standard output"
[ "$(probe file:pipe:1.mkv)" = "640,480,$frames" ] || live_fail "pipe:1.mkv is $(probe file:pipe:1.mkv)"

# A link planted among the frame files: refused, and with --overwrite the
# link is replaced by a frame, never written through.
mkdir planted && echo precious >victim && ln -s "$tmp/victim" planted/frame-000001.png
refused "holds frame files already" --replay s.vrec --frames planted
"$veldrune" --replay s.vrec --frames planted --overwrite -geometry +0+0 2>planted.err ||
  live_fail "the render over a planted link failed: $(cat planted.err)"
[ "$(cat victim)" = precious ] || live_fail "a frame was written through the planted link"
[ ! -L planted/frame-000001.png ] && identify planted/frame-000001.png >/dev/null ||
  live_fail "frame 1 is not a PNG file of its own"

# A diverged render leaves no video at the path, nor a hidden one beside it.
sed 's/^frame 20 [0-9a-f]* /frame 20 0000000000000001 /' s.vrec >other.vrec
status=0
"$veldrune" --replay other.vrec --video diverged.mp4 -geometry +0+0 2>diverged.err || status=$?
[ "$status" -eq 1 ] || live_fail "the diverged render ended with $status: $(cat diverged.err)"
grep -qF "no video written to diverged.mp4" diverged.err || live_fail "no word of the video: $(cat diverged.err)"
[ -z "$(find . -maxdepth 1 -name '*diverged.mp4')" ] || live_fail "a video was left: $(ls -a)"

# A long replay stopped early: by closing its main window, by SIGTERM.
{ echo "veldrune-session 2"; echo "size 1 320 240"
  for ((f = 1; f <= 100000; f++)); do echo "frame $f 0000000000000000 0000000000000000"; done
} >long.vrec
stopped() {  # HOW EXPECTED_TEXT
  "$veldrune" --replay long.vrec --no-check --video "$tmp/stopped.mp4" -geometry +0+0 >/dev/null \
    2>stopped.err &
  local pid=$! status=0
  LIVE_PIDS+=("$pid")
  local win
  win=$(live_wait_window Veldrune 20)
  sleep 0.5
  case $1 in
    close) "$close_window" "$win" ;;
    term) kill -TERM "$pid" ;;
  esac
  wait "$pid" || status=$?
  [ "$status" -eq 3 ] || live_fail "$1: status $status, not 3: $(cat stopped.err)"
  grep -qE "replay stopped after [0-9]+ of 100000 frames: $2" stopped.err ||
    live_fail "$1: got $(cat stopped.err)"
  [ -z "$(find . -maxdepth 1 -name '*stopped.mp4')" ] || live_fail "$1: a video was left"
  # This test's own ffmpeg, by its output's full path (another copy of the
  # suite may be rendering a stopped.mp4 of its own).
  ! pgrep -f "$tmp/\.veldrune-part-.*/stopped\.mp4" >/dev/null ||
    live_fail "$1: ffmpeg outlived the program"
  return 0
}
# A window covered whole by another is painted by nobody but the replay:
# it runs to its end all the same (GLUT paints no covered window).
sed '/^frame 2001 /,$d; s/^size 1 320 240$/size 1 320 240/' long.vrec >covered.vrec
convert -size 800x700 xc:gray cover.png
(
  live_until 20 live_find --onlyvisible --name '^Veldrune$' || exit 0
  exec display -geometry 800x700+0+0 cover.png
) &
cover=$!
LIVE_PIDS+=("$cover")
status=0
timeout 120 "$veldrune" --replay covered.vrec --no-check -geometry +0+0 >/dev/null 2>covered.err ||
  status=$?
kill "$cover" 2>/dev/null || true
[ "$status" -eq 0 ] || live_fail "the covered replay ended with $status: $(cat covered.err)"
grep -qF "all 2000 frames" covered.err || live_fail "covered: $(cat covered.err)"

stopped close "the main window was closed"
stopped term "a signal came \(Terminated\)"
echo "session_files: all checks passed"
