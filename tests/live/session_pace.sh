#!/usr/bin/env bash
# A replay's outputs keep the pace of the session: a session recorded for
# some seconds (the cloth falling, a rotation) gives a video as long as the
# session within 2 % (ffprobe), with one frame per 1/fps of the session's own
# time, while every drawn frame is still checked; --every-frame gives one
# video frame per drawn frame, and --frames at the pace as many files as
# the video has frames.
#   session_pace.sh VELDRUNE ASSETS_DIR CLOSE_WINDOW
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/app_lib.sh"
veldrune=$(realpath "$1")
assets=$2
close_window=$3
live_begin
session=$tmp/paced.vrec

(cd "$assets" && exec "$veldrune" --record "$session" -geometry +0+0) >"$tmp/out" 2>"$tmp/err" &
APP_PID=$!
APP_STDERR=$tmp/err
LIVE_PIDS+=("$APP_PID")
read -r win _ <<<"$(app_main_window)"
sleep 1.5
xdotool mousemove --window "$win" 200 100 mousedown 1 mousemove --window "$win" 300 150 \
  mousemove --window "$win" 420 190 mouseup 1
sleep 2.5
"$close_window" "$win"
live_expect_exit0 "$APP_PID" "recording"

frames=$(grep -c '^frame ' "$session")
# The session's own length, from its first frame to its last, in seconds.
span=$(awk '/^frame / { t = $5; if (first == "") first = t } END { printf "%.6f", (t - first) / 1e6 }' \
  "$session")
awk -v s="$span" 'BEGIN { exit !(s > 3) }' || live_fail "the session lasted only $span s"
echo "recorded $frames frames over $span s"

probe() {  # FILE: frames, duration in seconds
  ffprobe -v error -count_frames -show_entries stream=nb_read_frames:format=duration \
    -of default=noprint_wrappers=1:nokey=1 "$1" | paste -sd' '
}
expect_matched() {  # ERR_FILE WHAT
  grep -qE "^veldrune: replay matched all $frames frames in " "$1" ||
    live_fail "$2: not every frame was checked: $(cat "$1")"
}

fps=30
"$veldrune" --replay "$session" --video "$tmp/paced.mp4" --fps "$fps" -geometry +0+0 \
  2>"$tmp/paced.err" || live_fail "the paced video failed: $(cat "$tmp/paced.err")"
expect_matched "$tmp/paced.err" "--video"
read -r video_frames duration <<<"$(probe "$tmp/paced.mp4")"
expected=$(awk -v s="$span" -v f="$fps" 'BEGIN { printf "%d", int(s * f) + 1 }')
[ "$video_frames" -eq "$expected" ] ||
  live_fail "the video has $video_frames frames, not $expected for $span s at $fps a second"
awk -v d="$duration" -v s="$span" 'BEGIN { r = d / s; exit !(r >= 0.98 && r <= 1.02) }' ||
  live_fail "the video lasts $duration s for a session of $span s"
echo "video: $video_frames frames, $duration s for $span s"

"$veldrune" --replay "$session" --video "$tmp/every.mp4" --every-frame -geometry +0+0 \
  2>"$tmp/every.err" || live_fail "the --every-frame video failed: $(cat "$tmp/every.err")"
expect_matched "$tmp/every.err" "--every-frame"
read -r every_frames _ <<<"$(probe "$tmp/every.mp4")"
[ "$every_frames" -eq "$frames" ] || live_fail "--every-frame gave $every_frames frames, not $frames"

"$veldrune" --replay "$session" --frames "$tmp/pngs" --fps=10 -geometry +0+0 2>"$tmp/pngs.err" ||
  live_fail "the paced frames failed: $(cat "$tmp/pngs.err")"
expect_matched "$tmp/pngs.err" "--frames"
pngs=$(find "$tmp/pngs" -name 'frame-*.png' | wc -l)
expected=$(awk -v s="$span" 'BEGIN { printf "%d", int(s * 10) + 1 }')
[ "$pngs" -eq "$expected" ] || live_fail "--frames --fps=10 wrote $pngs files, not $expected"
echo "session_pace: all checks passed"
