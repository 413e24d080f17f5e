#!/usr/bin/env bash
# Soak: the simulator (veldrune-soak: the real program plus a frame counter
# and a report on SIGUSR1) driven with real X input for VELDRUNE_SOAK_SECONDS
# (default 150) on a private Xvfb.
#
# Warm-up: 100 force panels created and 40 of them closed the way a window
# manager does, five images loaded through the real open-file dialog (one of
# them no image). Then equal cycles until the time is up, at least five,
# each: every palette slider swept end to end and back, the Negative boxes
# toggled with the ball pushed through the cloth both ways, the radius up and
# down, three panels' boxes toggled and sliders swept, two panels created and
# closed, the three kinds of window resized to the smallest size X allows and
# back, the dialog opened and cancelled, the texture switched through the
# popup, rotations and pans in the main window. Cycles load no image: every load adds a popup
# item for good, and the menu's window buffers grow with it, so cycles that
# load would not be equal.
#
# At the end: every particle finite after every frame, heap in use and
# resident memory after the last cycle within SOAK_HEAP_GROWTH_KB and
# SOAK_RSS_GROWTH_KB of their values after the second, the heap after the
# warm-up within SOAK_HEAP_LIMIT_KB and the peak resident memory within
# SOAK_RSS_LIMIT_KB, the ball slider still moves the ball on screen, a
# rotation still turns the view, and closing the main window ends the program
# with status 0. Figures are
# printed, and kept in SOAK_LOG_DIR when that is set.
#   soak.sh VELDRUNE_SOAK ASSETS_DIR CLOSE_WINDOW
source "$(dirname "$0")/../live/lib.sh"
source "$(dirname "$0")/../live/app_lib.sh"
source "$(dirname "$0")/../live/ui_lib.sh"
soak=$(realpath "$1")
assets=$2
close_window=$3
seconds=${VELDRUNE_SOAK_SECONDS:-150}
# The first cycles finish the warm-up: the heap still steps up by a few hundred kB at a time over
# the next cycle or two before it stays flat (under ASan: +0.3 to +1.0 MB
# from the end of cycle 1 to the end of cycle 2). Growth is measured from the
# end of cycle warm_cycles to the end of the last, over at least
# min_cycles - warm_cycles cycles.
warm_cycles=2
min_cycles=5
# Allowed growth over those cycles of the heap in use (what the allocator has
# handed out and not had back) and of the resident set; measured: at most
# +0.35 MB of heap. A cycle that kept a closed panel's window or a decoded
# image (a 256 x 256 one: about 350 kB) would pass the first within three
# cycles.
heap_growth_kb=${SOAK_HEAP_GROWTH_KB:-1024}
rss_growth_kb=${SOAK_RSS_GROWTH_KB:-8192}
# Absolute bounds: the heap in use after the warm-up (60 panels open, five
# images loaded; measured 32 MB) and the peak resident set (100 panels open;
# measured 171-209 MB). All windows draw with one GL context; a context per
# window (about 7 MB of heap each under llvmpipe) took them to 720 and
# 935 MB.
heap_limit_kb=${SOAK_HEAP_LIMIT_KB:-102400}
rss_limit_kb=${SOAK_RSS_LIMIT_KB:-307200}
sample_every=3
live_begin
start=$(date +%s)
elapsed() { echo $(( $(date +%s) - start )); }

# Window sizes to come back to after a resize.
MAIN_SIZE=(640 480)
PALETTE_SIZE=(${APP_PALETTE_SIZE/x/ })
PANEL_SIZE=(${UI_PANEL_SIZE/x/ })
# Where panels wait (stacked) and where the one being used is put.
PARK=(1000 640)
WORK=(700 620)

# Drags a slider from just inside one end of its track past the other end
# and back past the first, in 20-pixel moves a frame or two apart, and lets
# go at REST.
sweep() {  # WINDOW Y LEFT RIGHT REST [PAUSE]
  local w=$1 y=$2 left=$3 right=$4 rest=$5 pause=${6:-0.02} x args=()
  args=(mousemove --window "$w" $(( left - 4 )) "$y" mousedown 1)
  for (( x = left; x <= right + 20; x += 20 )); do
    args+=(mousemove --window "$w" "$x" "$y" sleep "$pause")
  done
  for (( x = right; x >= left - 20; x -= 20 )); do
    args+=(mousemove --window "$w" "$x" "$y" sleep "$pause")
  done
  args+=(mousemove --window "$w" "$rest" "$y" mouseup 1)
  xdotool "${args[@]}"
}

# Images for "Load Texture", four kinds SOIL reads and one file that is no
# image (it prints the library's error line at every load and opens the
# error window, which is closed).
mkdir "$tmp/pictures"
convert -size 64x64 xc:'#ff0000' "PNG24:$tmp/pictures/red.png"
convert -size 128x128 xc:'#00ff00' "$tmp/pictures/green.jpg"
convert -size 32x32 pattern:checkerboard "$tmp/pictures/checker.tga"
convert -size 200x100 gradient:blue-white "BMP3:$tmp/pictures/gradient.bmp"
echo "not an image" >"$tmp/pictures/broken.png"
images=(red.png green.jpg checker.tga gradient.bmp broken.png)
broken_loads=0
loads=0

report="$tmp/report"
samples="$tmp/samples"
: >"$report"; : >"$samples"
echo warmup >"$tmp/phase"
echo 0 >"$tmp/dialogs"
export VELDRUNE_SOAK_REPORT="$report"
app_start "$soak" "$assets" "$tmp/out"
ids=$(app_main_window)
read -r win pal <<<"$ids"

# One sample: a report from the program (SIGUSR1), its VmRSS and VmHWM, and
# the phase; the sampler takes one every few seconds and each cycle one at
# its end, one at a time under a lock. The dialog counter is odd while an
# open-file dialog (which holds the event loop) is open; a sample whose
# interval saw it move, or saw it odd, is marked, so that the frame rate can
# leave those out. Returns 1 when no report came within 30 s.
echo 0 >"$tmp/dialogs-seen"
take_sample() {  # PHASE
  local fd lines i line rss hwm seen now status=0
  exec {fd}>>"$tmp/lock"
  flock "$fd"
  lines=$(wc -l <"$report")
  seen=$(cat "$tmp/dialogs-seen")
  if kill -USR1 "$APP_PID" 2>/dev/null; then
    for (( i = 0; i < 600; i++ )); do
      [ "$(wc -l <"$report")" -gt "$lines" ] && break
      sleep 0.05
    done
  fi
  if [ "$(wc -l <"$report")" -gt "$lines" ]; then
    line=$(tail -n1 "$report")
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$APP_PID/status" 2>/dev/null || echo 0)
    hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$APP_PID/status" 2>/dev/null || echo 0)
    now=$(cat "$tmp/dialogs")
    echo "t=$(elapsed) phase=$1 dialog=$(( now != seen || now % 2 )) rss_kb=$rss hwm_kb=$hwm $line" >>"$samples"
    echo "$now" >"$tmp/dialogs-seen"
  else
    echo "t=$(elapsed) phase=$1 noreport" >>"$samples"
    status=1
  fi
  flock -u "$fd"
  exec {fd}>&-
  return "$status"
}
sampler() {
  while kill -0 "$APP_PID" 2>/dev/null; do
    take_sample "$(cat "$tmp/phase")" || break
    sleep "$sample_every"
  done
}
sampler &
LIVE_PIDS+=($!)

# The dialog holds the event loop while it is open; the sampler is told.
# The counter is replaced whole, so the sampler never reads it half written.
bump_dialogs() {
  echo $(( $(cat "$tmp/dialogs") + 1 )) >"$tmp/dialogs.new"
  mv "$tmp/dialogs.new" "$tmp/dialogs"
}
# The load runs after the dialog has closed, as a job of the event loop, and
# the windows take no input until it has ended: the next click waits for it.
wait_job_done() {
  local i
  for (( i = 0; i < 300; i++ )); do
    take_sample "$(cat "$tmp/phase")-job" || return 1
    tail -n1 "$samples" | grep -q ' job=0 ' && return 0
    sleep 0.1
  done
  return 1
}
load_texture() {  # FILE
  bump_dialogs
  ui_click "$pal" "${UI_LOAD_TEXTURE[@]}"
  ui_choose_file "$tmp/pictures/$1"
  loads=$(( loads + 1 ))
  if [ "$1" = broken.png ]; then
    broken_loads=$(( broken_loads + 1 ))
    ui_close_error_window
  fi
  wait_job_done || live_fail "the load of $1 did not end"
  bump_dialogs
}

# Opens the dialog and cancels it with Escape.
cancel_dialog() {
  local id
  bump_dialogs
  ui_click "$pal" "${UI_LOAD_TEXTURE[@]}"
  id=$(ui_wait_dialog)
  xdotool windowfocus --sync "$id" key --clearmodifiers Escape
  ui_wait_dialog_gone
  wait_job_done || live_fail "the cancelled dialog's job did not end"
  bump_dialogs
}

# Opens the "Texture :" popup and chooses item INDEX (0 = the carpet) with
# the menu's keys.
choose_texture() {  # INDEX
  local keys=(key Home) i
  ui_click "$pal" "${UI_TEXTURE_POPUP[@]}"
  live_wait_window "glow menu" >/dev/null
  for (( i = 0; i < $1; i++ )); do keys+=(key Down); done
  xdotool "${keys[@]}" key Return
  ui_wait_gone "glow menu"
}

# Panels by number: their window ids, and which are still open.
declare -A panel_id
open_panels=()
created=0
create_panel() {
  local id
  ui_click "$pal" "${UI_CREATE_FORCE[@]}"
  created=$(( created + 1 ))
  id=$(live_wait_window "Force $created Control Window" 30 "$UI_PANEL_SIZE")
  xdotool windowmove "$id" "${PARK[@]}"
  panel_id[$created]=$id
  open_panels+=("$created")
}
close_panel() {  # NUMBER
  "$close_window" "${panel_id[$1]}"
  ui_wait_gone "Force $1 Control Window"
  local kept=() n
  for n in "${open_panels[@]}"; do [ "$n" -eq "$1" ] || kept+=("$n"); done
  open_panels=("${kept[@]}")
}

# Boxes toggled, the three sliders swept, "Wind" and "Enabled" off and on
# again; the panel goes back to its place.
use_panel() {  # NUMBER
  local id=${panel_id[$1]} axis
  xdotool windowmove "$id" "${WORK[@]}" windowraise "$id"
  for axis in X Y Z; do
    declare -n box=UI_FORCE_NEGATIVE_$axis
    ui_click "$id" "${box[@]}"
  done
  for axis in X Y Z; do
    declare -n s=UI_FORCE_SLIDER_$axis
    sweep "$id" "${s[@]}"
  done
  ui_click "$id" "${UI_FORCE_WIND[@]}"
  ui_click "$id" "${UI_FORCE_ENABLED[@]}"
  sleep 0.2
  ui_click "$id" "${UI_FORCE_WIND[@]}"
  ui_click "$id" "${UI_FORCE_ENABLED[@]}"
  xdotool windowmove "$id" "${PARK[@]}"
}

# X refuses a 0 x 0 window (BadValue, which xdotool does not report); the
# size the window kept is noted. 1 x 1 is the smallest X allows.
zero_size=""
resize_down_and_back() {  # WINDOW WIDTH HEIGHT
  xdotool windowsize "$1" 0 0 2>/dev/null || true
  sleep 0.2
  [ -n "$zero_size" ] || zero_size=$(xdotool getwindowgeometry "$1" | awk '/Geometry/ {print $2}')
  xdotool windowsize "$1" 1 1
  sleep 0.5
  xdotool windowsize "$1" "$2" "$3"
  sleep 0.2
}

# Left drags rotate, middle drags pan; each is undone by the opposite drag,
# so every cycle leaves the camera as it found it.
navigate() {
  local b
  for b in 1 2; do
    xdotool mousemove --window "$win" 320 240 mousedown "$b" \
      mousemove --window "$win" 400 240 sleep 0.05 mousemove --window "$win" 400 300 sleep 0.05 \
      mousemove --window "$win" 320 300 sleep 0.05 mousemove --window "$win" 320 240 sleep 0.05 \
      mouseup "$b"
    xdotool mousemove --window "$win" 200 200 mousedown "$b" \
      mousemove --window "$win" 300 200 sleep 0.1 mousemove --window "$win" 200 200 sleep 0.1 \
      mouseup "$b"
  done
}

# --- Warm-up --------------------------------------------------------------
echo panels >"$tmp/phase"
for i in $(seq 100); do create_panel; done
# Close 40: the numbers that leave 1 or 3 divided by 5.
for n in $(seq 100); do
  if [ $(( n % 5 )) -eq 1 ] || [ $(( n % 5 )) -eq 3 ]; then close_panel "$n"; fi
done
[ "${#open_panels[@]}" -eq 60 ] || live_fail "${#open_panels[@]} panels open after the warm-up"
echo textures >"$tmp/phase"
for image in "${images[@]}"; do load_texture "$image"; done

# --- Cycles ---------------------------------------------------------------
cycle=0
while [ "$cycle" -lt "$min_cycles" ] || [ "$(elapsed)" -lt "$seconds" ]; do
  cycle=$(( cycle + 1 ))
  echo "cycle$cycle" >"$tmp/phase"
  for slider in ZOOM DAMPING MASS RADIUS BALL_X BALL_Y BALL_Z; do
    declare -n s=UI_SLIDER_$slider
    sweep "$pal" "${s[@]}"
  done
  # The ball through the hanging cloth, slowly, along each axis: with the
  # Negative box on from -0.1 out to -10 and back, with it off from 0.1 out
  # to 10 and back to 1; then the radius up to 10, down to 0.1 and back to 1.
  for axis in X Y Z; do
    declare -n box=UI_NEGATIVE_$axis s=UI_SLIDER_BALL_$axis
    ui_click "$pal" "${box[@]}"
    sweep "$pal" "${s[0]}" "${s[1]}" "${s[2]}" "${s[1]}" 0.05
    ui_click "$pal" "${box[@]}"
    sweep "$pal" "${s[0]}" "${s[1]}" "${s[2]}" "${s[3]}" 0.05
  done
  sweep "$pal" "${UI_SLIDER_RADIUS[@]}" 0.05

  for k in 0 1 2; do
    use_panel "${open_panels[$(( (cycle * 3 + k) % ${#open_panels[@]} ))]}"
  done
  create_panel; create_panel
  use_panel "${open_panels[-1]}"
  close_panel "${open_panels[-1]}"; close_panel "${open_panels[-1]}"

  resize_down_and_back "$win" "${MAIN_SIZE[@]}"
  resize_down_and_back "$pal" "${PALETTE_SIZE[@]}"
  resize_down_and_back "${panel_id[${open_panels[0]}]}" "${PANEL_SIZE[@]}"

  cancel_dialog
  choose_texture $(( cycle % (loads - broken_loads + 1) ))
  navigate
  sleep 0.5
  take_sample "end$cycle" || live_fail "no report at the end of cycle $cycle"
done

# --- Checks ---------------------------------------------------------------
echo final >"$tmp/phase"
kill -0 "$APP_PID" 2>/dev/null || live_fail "the program ended during the soak"
sleep $(( sample_every + 1 ))
grep -q noreport "$samples" && live_fail "the program stopped answering the report signal"

# The ball slider still moves the ball on screen (Ball Y from 1 to about 2).
ball_centre_y() {
  live_screenshot "$win" "$tmp/shot.png"
  local w h x y
  read -r w h x y <<<"$(app_ball_box "$tmp/shot.png")"
  [ "$w" -gt 0 ] || live_fail "no ball on screen"
  echo $(( y + h / 2 ))
}
y0=$(ball_centre_y)
ui_drag_slider "$pal" UI_SLIDER_BALL_Y 180
sleep 0.5
y1=$(ball_centre_y)
[ "$y1" -lt $(( y0 - 20 )) ] || live_fail "the Ball Y slider no longer moves the ball: $y0 -> $y1"

# A rotation still turns the view.
live_screenshot "$win" "$tmp/before.png"
xdotool mousemove --window "$win" 100 300 mousedown 1 mousemove --window "$win" 250 300 mouseup 1
sleep 0.5
live_screenshot "$win" "$tmp/after.png"
turned=$(compare -metric AE -fuzz 5% "$tmp/before.png" "$tmp/after.png" null: 2>&1 || true)
[ "$turned" -gt 5000 ] || live_fail "a rotation changed only $turned pixels"

"$close_window" "$win"
live_expect_exit0 "$APP_PID" "closing the main window"
exit_line=$(grep '^kind=exit' "$report" || true)
[ -n "$exit_line" ] || live_fail "no report at exit"
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<" $2"; }
[ "$(field finite "$exit_line")" = 1 ] && [ "$(field finite_ever "$exit_line")" = 1 ] ||
  live_fail "a particle became non-finite: $exit_line"
[ "$(field panels "$exit_line")" -eq "${#open_panels[@]}" ] &&
  [ "$(field created "$exit_line")" -eq "$created" ] || live_fail "panels: $exit_line"
# The carpet's item and one for each load that worked: a load that fails adds
# none.
[ "$(field textures "$exit_line")" -eq $(( loads - broken_loads + 1 )) ] ||
  live_fail "popup items: $exit_line"
[ "$(field yaw "$exit_line")" = 15 ] || live_fail "rotation: $exit_line"

# Standard output: the error line of each load of the broken file, nothing
# else.
errors=$(grep -c "^SOIL loading error: '" "$tmp/out" || true)
[ "$errors" -eq "$broken_loads" ] && [ "$(wc -l <"$tmp/out")" -eq "$broken_loads" ] ||
  live_fail "output after $broken_loads broken loads: '$(cat "$tmp/out")'"

# awk: the value of KEY=value in the current sample line ("" when absent).
awk_value='function value(key,  i) { for (i = 1; i <= NF; i++) if (index($i, key "=") == 1) return substr($i, length(key) + 2); return "" }'

# Memory, from the samples at the ends of the cycles; cycle warm_cycles ends
# the warm-up. heap_kb counts what the allocator has handed out and not had
# back, where a leak shows.
end_value() {  # CYCLE FIELD
  awk -v phase="phase=end$1" -v key="$2" "$awk_value"' $2 == phase { print value(key) }' "$samples"
}
rss_warm=$(end_value "$warm_cycles" rss_kb); rss_end=$(end_value "$cycle" rss_kb)
heap_warm=$(end_value "$warm_cycles" heap_kb); heap_end=$(end_value "$cycle" heap_kb)
hwm=$(awk "$awk_value"' { v = value("hwm_kb") + 0; if (v > m) m = v } END { print m }' "$samples")

# Frame rate over the sampling intervals that held no dialog, start-up (the
# first interval) and a report written at exit left out.
steady='NR > 1 && /dialog=0/ && / kind=report /'
read -r fps_min fps_mean fps_n <<<"$(awk "$awk_value $steady"' { v = value("fps") + 0; n++; s += v; if (n == 1 || v < m) m = v }
  END { printf "%.1f %.1f %d\n", m, s / n, n }' "$samples")"
gap_max=$(awk "$awk_value $steady"' { v = value("gap_ms") + 0; if (v > m) m = v } END { print m }' "$samples")

summary="duration_s=$(elapsed) cycles=$cycle frames=$(field frames "$exit_line") fps_min=$fps_min fps_mean=$fps_mean fps_samples=$fps_n longest_gap_ms=$gap_max rss_after_warmup_kb=$rss_warm rss_end_kb=$rss_end rss_growth_kb=$(( rss_end - rss_warm )) heap_after_warmup_kb=$heap_warm heap_end_kb=$heap_end heap_growth_kb=$(( heap_end - heap_warm )) hwm_kb=$hwm panels_created=$created panels_closed=$(( created - ${#open_panels[@]} )) textures_loaded=$loads broken_loads=$broken_loads zero_size_request=$zero_size finite=1"
if [ -n "${SOAK_LOG_DIR:-}" ]; then
  mkdir -p "$SOAK_LOG_DIR"
  cp "$report" "$samples" "$SOAK_LOG_DIR/"
  echo "$summary" >"$SOAK_LOG_DIR/summary"
fi
awk '$2 ~ /^phase=end/ {for (i = 1; i <= NF; i++) if ($i ~ /^(t|phase|rss_kb|heap_kb)=/) printf "%s ", $i; print ""}' "$samples"
[ $(( heap_end - heap_warm )) -le "$heap_growth_kb" ] ||
  live_fail "heap in use grew by $(( heap_end - heap_warm )) kB after the warm-up (bound $heap_growth_kb kB): $summary"
[ "$heap_warm" -le "$heap_limit_kb" ] ||
  live_fail "heap in use after the warm-up is $heap_warm kB (bound $heap_limit_kb kB): $summary"
# Under AddressSanitizer freed blocks wait in its quarantine (256 MB) before
# reuse, so the resident set grows by design; the heap bounds still hold there.
if [ "$(field sanitized "$exit_line")" = 1 ]; then
  echo "resident memory not bounded: AddressSanitizer build"
elif [ $(( rss_end - rss_warm )) -gt "$rss_growth_kb" ]; then
  live_fail "resident memory grew by $(( rss_end - rss_warm )) kB after the warm-up (bound $rss_growth_kb kB): $summary"
elif [ "$hwm" -gt "$rss_limit_kb" ]; then
  live_fail "peak resident memory $hwm kB (bound $rss_limit_kb kB): $summary"
fi
echo "PASS $summary"
