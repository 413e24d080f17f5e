#!/usr/bin/env bash
# The replay's hold of a "Load Texture" press, over small sessions made by
# hand and rendered (--no-check: their hashes are not the program's) through
# the real program: the press is applied at the frame its load ended
# before, with the recorded answer, so the frames before it show the old
# texture and the frames from it the new one; a cancelled dialog, a failed
# load, two loads, a panel's close; a press whose answer never came (the
# recorder killed during the dialog or the load) is dropped; answers with
# no press, or a close of no panel, diverge.
#   session_holds.sh VELDRUNE ASSETS_DIR
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/ui_lib.sh"
source "$(dirname "$0")/app_lib.sh"
veldrune=$(realpath "$1")
assets=$(realpath "$2")
live_begin
cd "$tmp"
convert -size 64x64 xc:'#ff0000' PNG24:red.png
convert -size 64x64 xc:'#0000ff' PNG24:blue.png
echo "no picture" >broken.png

fnv() {  # FILE: its 64-bit FNV-1a, as a session writes it
  local hash=$((0xcbf29ce484222325)) byte
  for byte in $(od -An -v -tu1 "$1"); do
    hash=$(( (hash ^ byte) * 0x100000001b3 ))
  done
  printf '%016x' "$hash"
}
red="\"$tmp/red.png\" $(fnv red.png)"
blue="\"$tmp/blue.png\" $(fnv blue.png)"
broken="\"$tmp/broken.png\" $(fnv broken.png)"

session() {  # LAST_FRAME EVENT_LINES...: frame lines 1..LAST, each event before its frame's
  local last=$1 f line
  shift
  echo "veldrune-session 2"
  echo "size 1 320 240"
  for ((f = 1; f <= last; f++)); do
    for line in "$@"; do
      read -r _ at _ <<<"$line"
      [ "$at" = "$f" ] && echo "$line"
    done
    echo "frame $f 0000000000000000 0000000000000000"
  done
}
reason="Image not of any known type, or corrupt"
run() {  # NAME STATUS TEXT LAST EVENTS...: replays into NAME/ and checks
  local name=$1 want=$2 text=$3 status=0
  shift 3
  session "$@" >"$name.vrec"
  "$veldrune" --replay "$name.vrec" --no-check --frames "$name" -geometry +0+0 >/dev/null \
    2>"$name.err" || status=$?
  [ "$status" -eq "$want" ] || live_fail "$name: status $status, not $want: $(cat "$name.err")"
  grep -qF -- "$text" "$name.err" || live_fail "$name: expected '$text', got: $(cat "$name.err")"
}
colour() {  # NAME FRAME CONDITION: pixels of that frame meeting the condition
  app_count "$1/frame-$(printf %06d "$2").png" "$3"
}
pure_blue='b > 0.06 && r < 0.2 * b && g < 0.2 * b'

run cancelled 0 "rendered without checking all 6" 6 \
  "button 1 palette load-texture" "dialog 4 cancelled"
run loaded 0 "all 8" 8 \
  "button 2 palette load-texture" "dialog 4 $red" "load 6 ok"
run two 0 "all 10" 10 \
  "button 2 palette load-texture" "dialog 3 $red" "load 4 ok" \
  "button 6 palette load-texture" "dialog 7 $blue" "load 8 ok"
run failed 0 "all 6" 6 \
  "button 2 palette load-texture" "dialog 3 $broken" "load 4 failed \"$reason\""
run panel 0 "all 5" 5 "button 2 palette create-force" "close 4 panel1"
# The recorder killed while the dialog was open, or while the load ran.
run unanswered 0 "all 5" 5 "button 3 palette load-texture"
run unloaded 0 "all 5" 5 "button 2 palette load-texture" "dialog 4 $red"
run stray 1 "replay diverged at frame 3: line 5: a file dialog's answer with no" 5 \
  "dialog 3 cancelled"
run noPanel 1 "replay diverged at frame 2: line 4: there is no force panel 1 to close" 4 \
  "close 2 panel1"
run wrongOutcome 1 "the texture load failed ('$reason'), the recording says it loaded" 6 \
  "button 2 palette load-texture" "dialog 3 $broken" "load 4 ok"

# The red texture shows from the frame its load ended before (6), not while
# the dialog was open; two loads show red, then blue from frame 8.
[ "$(colour loaded 5 "$UI_PURE_RED")" -lt 100 ] && [ "$(colour loaded 6 "$UI_PURE_RED")" -gt 1000 ] ||
  live_fail "loaded: red $(colour loaded 5 "$UI_PURE_RED") at frame 5, $(colour loaded 6 "$UI_PURE_RED") at 6"
[ "$(colour two 7 "$UI_PURE_RED")" -gt 1000 ] && [ "$(colour two 8 "$pure_blue")" -gt 1000 ] &&
  [ "$(colour two 8 "$UI_PURE_RED")" -lt 100 ] || live_fail "two: the second texture is not shown from frame 8"
for name in cancelled failed unanswered unloaded; do
  [ "$(colour "$name" 5 "$UI_PURE_RED")" -lt 100 ] || live_fail "$name: a texture was loaded"
done

# A version 1 recording counts the menu's items from the first loaded file
# (the default texture was no item then): item 0 is red, whether or not the
# carpet is listed first now.
mkdir carpet
cp "$assets/20-carpet-texture.jpg" carpet/
cd carpet
session 10 "button 2 palette load-texture" "dialog 3 $red" "load 4 ok" \
  "button 5 palette load-texture" "dialog 6 $blue" "load 7 ok" "popup 8 palette texture 0" |
  sed -e 's/^veldrune-session 2$/veldrune-session 1/' -e 's/^\(frame [0-9]* [0-9a-f]*\) [0-9a-f]*$/\1/' \
    >v1.vrec
"$veldrune" --replay v1.vrec --no-check --frames v1 -geometry +0+0 >/dev/null 2>v1.err ||
  live_fail "v1: status $?: $(cat v1.err)"
[ "$(app_count v1/frame-000007.png "$pure_blue")" -gt 1000 ] &&
  [ "$(app_count v1/frame-000008.png "$UI_PURE_RED")" -gt 1000 ] ||
  live_fail "v1: item 0 of a version 1 recording does not show the first loaded file"
echo "session_holds: all checks passed"
