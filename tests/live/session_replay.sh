#!/usr/bin/env bash
# A session recorded with real X input (a rotation, a ball slider, a
# Negative box, "Create Force", a panel slider, the panel closed, a texture
# loaded through the open-file dialog), then replayed: every frame's hash
# matches, two replays write byte-identical PNGs (one of them with the user
# dragging and clicking all along, which a replay ignores), and so does a
# replay on the plain physics path. Then the faults: a cut-short file,
# another version, a texture file gone or changed, a frame that differs, and
# --video without ffmpeg, each a one-line error and a non-zero status; a
# last line cut short, dropped with a warning.
#   session_replay.sh VELDRUNE ASSETS_DIR CLOSE_WINDOW
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/app_lib.sh"
source "$(dirname "$0")/ui_lib.sh"
veldrune=$(realpath "$1")
assets=$2
close_window=$3
live_begin
mkdir "$tmp/my pictures"
picture="$tmp/my pictures/plain.red.png"
convert -size 64x64 xc:'#ff0000' "PNG24:$picture"
session=$tmp/session.vrec

# --- Record -----------------------------------------------------------------
(cd "$assets" && exec "$veldrune" --record "$session") >"$tmp/out" 2>"$tmp/err" &
APP_PID=$!
APP_STDERR=$tmp/err
LIVE_PIDS+=("$APP_PID")
ids=$(app_main_window)
read -r win pal <<<"$ids"
sleep 0.3
xdotool mousemove --window "$win" 200 100 mousedown 1 mousemove --window "$win" 300 150 \
  mousemove --window "$win" 420 190 mouseup 1
ui_drag_slider "$pal" UI_SLIDER_BALL_X 200
ui_click "$pal" "${UI_NEGATIVE_Y[@]}"
ui_drag_slider "$pal" UI_SLIDER_BALL_Y 120
ui_click "$pal" "${UI_CREATE_FORCE[@]}"
panel=$(live_wait_window "Force 1 Control Window" 10 "$UI_PANEL_SIZE")
xdotool windowmove "$panel" 700 620
sleep 0.3
ui_drag_slider "$panel" UI_FORCE_SLIDER_X 180
sleep 0.5
"$close_window" "$panel"
ui_wait_gone "Force 1 Control Window"
ui_click "$pal" "${UI_LOAD_TEXTURE[@]}"
ui_choose_file "$picture"
sleep 0.5
"$close_window" "$win"
live_expect_exit0 "$APP_PID" "recording"

for line in '^press [0-9]+ 0 ' '^drag ' '^release ' '^slider [0-9]+ palette ball-x 0x' \
  '^check [0-9]+ palette negative-y 1$' '^slider [0-9]+ palette ball-y 0x' \
  '^button [0-9]+ palette create-force$' '^slider [0-9]+ panel1 x 0x' '^close [0-9]+ panel1$' \
  '^button [0-9]+ palette load-texture$' "^dialog [0-9]+ \".*plain.red.png\" [0-9a-f]{16}$" \
  '^load [0-9]+ ok$' '^size 1 640 480$'; do
  grep -Eq "$line" "$session" || live_fail "the recording has no line like $line: $(grep -v '^frame' "$session" | tr '\n' '|')"
done
frames=$(grep -c '^frame ' "$session")
echo "recorded $frames frames, $(wc -c <"$session") bytes"

# --- Replay -----------------------------------------------------------------
replay() {  # FRAMES_DIR [ENV...]: a replay that must match every frame
  local dir=$1 status=0
  shift
  (cd "$tmp" && exec env "$@" "$veldrune" --replay "$session" --frames "$dir" --every-frame \
    -geometry +0+0) \
    >"$tmp/replay.out" 2>"$tmp/replay.err" || status=$?
  [ "$status" -eq 0 ] || live_fail "replay into $dir: status $status: $(cat "$tmp/replay.err")"
  [ "$(find "$dir" -name 'frame-*.png' | wc -l)" -eq "$frames" ] ||
    live_fail "replay into $dir wrote $(find "$dir" -name 'frame-*.png' | wc -l) PNGs for $frames frames"
}
# Played from another folder: the recording names its files.
replay "$tmp/first" VELDRUNE_SIMD=
[ "$(identify -format '%wx%h' "$tmp/first/frame-000001.png")" = 640x480 ] ||
  live_fail "frame 1 is not 640x480"
[ -f "$tmp/first/frame-$(printf %06d "$frames").png" ] || live_fail "the last frame is missing"
# The red image shows from the frame its load ended before, not earlier:
# the frames drawn while the dialog was open still show the carpet.
pressed=$(sed -n 's/^button \([0-9]*\) palette load-texture$/\1/p' "$session")
loaded=$(sed -n 's/^load \([0-9]*\) ok$/\1/p' "$session")
[ "$loaded" -gt "$pressed" ] || live_fail "no frame was drawn during the dialog ($pressed, $loaded)"
red_before=$(app_count "$tmp/first/frame-$(printf %06d $(( loaded - 1 ))).png" "$UI_PURE_RED")
red_after=$(app_count "$tmp/first/frame-$(printf %06d "$loaded").png" "$UI_PURE_RED")
# How much of the window the red cloth covers in that frame depends on the
# recording's timing (how many frames the cloth has moved for by then): from
# 16,000 to 79,000 pixels measured, with and without ASan, against none before.
[ "$red_before" -lt 100 ] && [ "$red_after" -gt 5000 ] ||
  live_fail "red pixels: $red_before at frame $(( loaded - 1 )), $red_after at frame $loaded"

# Input from the user while the second replay runs changes nothing.
(
  live_until 20 live_find --onlyvisible --name '^Cloth Controls$' || exit 0
  for _ in 1 2 3; do
    w=$(xdotool search --onlyvisible --name '^Veldrune$' | head -n1) || exit 0
    p=$(xdotool search --onlyvisible --name '^Cloth Controls$' | head -n1) || exit 0
    xdotool mousemove --window "$w" 100 100 mousedown 1 mousemove --window "$w" 300 300 mouseup 1 \
      mousemove --window "$p" "${UI_CREATE_FORCE[@]}" click 1 2>/dev/null || true
    sleep 0.2
  done
) &
replay "$tmp/second" VELDRUNE_SIMD=
wait $! || true
diff -rq "$tmp/first" "$tmp/second" >/dev/null || live_fail "two replays gave different PNGs"
replay "$tmp/plain" VELDRUNE_SIMD=plain
diff -rq "$tmp/first" "$tmp/plain" >/dev/null || live_fail "the plain path's replay gave different PNGs"

# The same session relabelled as the versions before: version 2 (no frame
# times) checks every frame and writes every frame; version 1 (no picture
# hashes either) says it compared the positions only.
sed -E '1s/.*/veldrune-session 2/; s/^(frame [0-9]+ [0-9a-f]{16} [0-9a-f]{16}) [0-9]+$/\1/' \
  "$session" >"$tmp/v2.vrec"
sed -E '1s/.*/veldrune-session 1/; s/^(frame [0-9]+ [0-9a-f]{16}) .*/\1/' "$session" >"$tmp/v1.vrec"
(cd "$tmp" && exec "$veldrune" --replay v2.vrec --frames v2 -geometry +0+0) 2>"$tmp/v2.err" ||
  live_fail "the version 2 replay failed: $(cat "$tmp/v2.err")"
grep -qE "^veldrune: replay matched all $frames frames in [0-9.]+ s \([0-9.]+ frames/s\)$" "$tmp/v2.err" ||
  live_fail "version 2: $(cat "$tmp/v2.err")"
diff -rq "$tmp/first" "$tmp/v2" >/dev/null || live_fail "version 2 did not write every frame as before"
"$veldrune" --replay "$tmp/v1.vrec" -geometry +0+0 2>"$tmp/v1.err" ||
  live_fail "the version 1 replay failed: $(cat "$tmp/v1.err")"
grep -qE "^veldrune: replay matched the positions of all $frames frames in .*; version 1 sessions hold no picture hash$" \
  "$tmp/v1.err" || live_fail "version 1: $(cat "$tmp/v1.err")"

# --- Faults -----------------------------------------------------------------
# Each: a status that is neither 0 nor a signal, and one line on stderr
# containing the expected text.
refused_env=()
expect_refused() {  # FILE EXPECTED_TEXT [MORE ARGS...]
  local file=$1 text=$2 status=0
  shift 2
  env "${refused_env[@]}" "$veldrune" --replay "$file" "$@" >/dev/null 2>"$tmp/fault.err" ||
    status=$?
  [ "$status" -ne 0 ] && [ "$status" -lt 128 ] || live_fail "$text: status $status"
  [ "$(wc -l <"$tmp/fault.err")" -eq 1 ] || live_fail "$text: stderr is not one line: $(cat "$tmp/fault.err")"
  grep -qF -- "$text" "$tmp/fault.err" || live_fail "expected '$text', got: $(cat "$tmp/fault.err")"
}
# A last line cut short is dropped with a warning; the frames before it match.
head -c "$(( $(wc -c <"$session") - 5 ))" "$session" >"$tmp/cut.vrec"
"$veldrune" --replay "$tmp/cut.vrec" -geometry +0+0 2>"$tmp/cut.err" ||
  live_fail "the cut-short recording did not replay: $(cat "$tmp/cut.err")"
grep -qF "has no end (the recording was cut short); it is dropped" "$tmp/cut.err" ||
  live_fail "no warning for the cut-short line: $(cat "$tmp/cut.err")"
sed '1s/.*/veldrune-session 7/' "$session" >"$tmp/v7.vrec"
expect_refused "$tmp/v7.vrec" "line 1: session format version '7' is not supported"
sed '5s/^frame \([0-9]*\) .*/frame \1 zz/' "$session" >"$tmp/bad.vrec"
expect_refused "$tmp/bad.vrec" "line 5: bad hash 'zz'"
middle=$(( frames / 2 ))
sed "s/^frame $middle [0-9a-f]* /frame $middle 0000000000000001 /" "$session" >"$tmp/other.vrec"
expect_refused "$tmp/other.vrec" "replay diverged at frame $middle: the cloth's positions hash to" -geometry +0+0
# No ffmpeg on the PATH: refused before any window opens.
refused_env=(PATH=/nonexistent)
expect_refused "$session" "--video needs the ffmpeg program" --video "$tmp/cloth.mp4"
refused_env=()
convert -size 64x64 xc:'#00ff00' "PNG24:$picture"
expect_refused "$session" "differs from the recorded one"
rm "$picture"
expect_refused "$session" "is gone"

# A recording ended by SIGTERM keeps every line written before it and replays.
(cd "$assets" && exec "$veldrune" --record "$tmp/killed.vrec" -geometry +0+0) >/dev/null 2>&1 &
pid=$!
LIVE_PIDS+=("$pid")
live_until 20 grep -qs '^frame 20 ' "$tmp/killed.vrec" || live_fail "no 20 frames recorded"
kill -TERM "$pid"
wait "$pid" 2>/dev/null || true
"$veldrune" --replay "$tmp/killed.vrec" -geometry +0+0 2>"$tmp/killed.err" ||
  live_fail "the recording ended by SIGTERM did not replay: $(cat "$tmp/killed.err")"
echo "session_replay: all checks passed"
