#!/bin/bash
# What force panels cost the main thread, in instructions (callgrind), which
# the machine's load does not move: the real program replays sessions with no
# panel and with PANELS, each for FEW and for MANY frames, and the difference
# of MANY and FEW takes the start (contexts, shaders, opening the panels) out.
# Prints the main thread's instructions a frame with each number of panels,
# and what each panel adds, split into the wind physics
# (SurfaceNormals::applyForces), the force lines (ForcePanel::drawIndicators)
# and the rest (the toolkit's and GLUT's per-window work). Valgrind runs no
# AVX-512, so the program takes its AVX2 kernels here.
#
# Needs $DISPLAY, valgrind and the carpet image in the working folder:
#   cd assets && ../bench/panel_instructions.sh ../build/app/veldrune [PANELS [FEW MANY]]
set -euo pipefail

veldrune=$(realpath "${1:?usage: panel_instructions.sh VELDRUNE [PANELS [FEW MANY]]}")
panels=${2:-100}
few=${3:-150}
many=${4:-650}
((panels < few && few < many)) || { echo "PANELS < FEW < MANY" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The slider value of a new panel's components, 0.01, as `%a` writes it.
initial=0x1.47ae147ae147bp-7
# A session of FRAMES frames whose first COUNT frames each press "Create
# Force"; the frame after, every second panel's wind turns the other way, so
# that the winds cancel as veldrune-frame-bench's do and the cloth keeps the
# shape it has with none. The hashes are not compared (--no-check).
session() {  # COUNT FRAMES
  local f k axis
  echo "veldrune-session 2"
  echo "size 1 640 480"
  for ((f = 1; f <= $2; f++)); do
    ((f <= $1)) && echo "button $f palette create-force"
    if ((f == $1 + 1)); then
      for ((k = 2; k <= $1; k += 2)); do
        for axis in x y z; do
          echo "check $f panel$k negative-$axis 1"
          echo "slider $f panel$k $axis $initial"
        done
      done
    fi
    echo "frame $f 0000000000000000 0000000000000000"
  done
}

# Each run's main thread (callgrind's thread 1) in $work/cg.COUNT_FRAMES-01.
pids=()
for count in 0 "$panels"; do
  for frames in "$few" "$many"; do
    session "$count" "$frames" >"$work/s.${count}_$frames.vrec"
    valgrind --tool=callgrind --separate-threads=yes \
      --callgrind-out-file="$work/cg.${count}_$frames" \
      "$veldrune" --replay "$work/s.${count}_$frames.vrec" --no-check -geometry +0+0 \
      >"$work/log.${count}_$frames" 2>&1 &
    pids+=($!)
  done
done
for pid in "${pids[@]}"; do
  wait "$pid" || { echo "a run failed:" >&2; tail -n 5 "$work"/log.* >&2; exit 1; }
done

# Inclusive instructions of the main thread: the total, the winds, the lines.
figures() {  # RUN
  callgrind_annotate --inclusive=yes --threshold=100 "$work/cg.$1-01" | awk '
    function count(s) { gsub(",", "", s); return s + 0 }
    /PROGRAM TOTALS/ { total = count($1) }
    !/=>/ && /:SurfaceNormals::applyForces\(/ { wind += count($1) }
    !/=>/ && /:ForcePanel::drawIndicators\(/ { lines += count($1) }
    END { printf "%.0f %.0f %.0f\n", total, wind, lines }'
}
read -r t0a w0a l0a < <(figures "0_$few")
read -r t0b w0b l0b < <(figures "0_$many")
read -r t1a w1a l1a < <(figures "${panels}_$few")
read -r t1b w1b l1b < <(figures "${panels}_$many")
awk -v n="$panels" -v frames=$((many - few)) \
  -v t0=$((t0b - t0a)) -v w0=$((w0b - w0a)) -v l0=$((l0b - l0a)) \
  -v t1=$((t1b - t1a)) -v w1=$((w1b - w1a)) -v l1=$((l1b - l1a)) 'BEGIN {
  printf "instructions_per_frame panels=0 %.0f\n", t0 / frames
  printf "instructions_per_frame panels=%d %.0f\n", n, t1 / frames
  total = (t1 - t0) / frames / n
  wind = (w1 - w0) / frames / n
  lines = (l1 - l0) / frames / n
  printf "instructions_per_panel %.0f wind %.0f lines %.0f rest %.0f\n", total, wind, lines,
    total - wind - lines
}'
