#!/usr/bin/env bash
# Drives the toolkit demo's palette with real X input: check box, slider drag,
# push button and popup menu by the mouse, then every widget by the keys,
# checking the messages printed and the pixels drawn.
#   glow_widgets.sh GLOW_DEMO
source "$(dirname "$0")/lib.sh"
demo=$1
live_begin

"$demo" >"$tmp/out" 2>"$tmp/err" &
LIVE_PIDS+=($!)
# The demo's palette once laid out.
win=$(live_wait_window "glow demo" 10 261x252)

# Rectangle "x y w h" of a widget from the demo's layout lines.
rect() { awk -v n="$1" '$1 == "layout" && $2 == n { print $3, $4, $5, $6 }' "$tmp/out"; }
messages() { grep -v '^layout' "$tmp/out" || true; }
# Waits until at least n message lines have arrived.
has_messages() { [ "$(messages | wc -l)" -ge "$1" ]; }
wait_messages() {
  live_until 10 has_messages "$1" || live_fail "expected $1 messages, got: $(messages | tr '\n' '|')"
}
expect_messages() {
  local expected=$1 got
  got=$(messages | tr '\n' '|')
  [ "$got" = "$expected" ] || live_fail "messages '$got', expected '$expected'"
}
# Mean brightness (0..1) of a w x h area at x,y of the window, polled until
# the comparison "op limit" holds (the window repaints asynchronously).
brightness_holds() {  # CROP OP LIMIT; the last value stays in mean
  live_screenshot "$win" "$tmp/shot.png"
  mean=$(convert "$tmp/shot.png" -crop "$1" +repage -format '%[fx:mean]' info:)
  awk -v m="$mean" -v l="$3" -v op="$2" 'BEGIN { exit !((op == "<" && m < l) || (op == ">" && m > l)) }'
}
wait_brightness() {  # X Y W H OP LIMIT
  local crop="${3}x${4}+${1}+${2}"
  live_until 10 brightness_holds "$crop" "$5" "$6" ||
    live_fail "brightness of $crop is $mean, expected $5 $6"
}

# Check box: the 13-pixel box sits at the widget's left, centred vertically;
# its white inside gets a dark mark when checked.
read -r bx by bw bh <<<"$(rect checkbox)"
boxY=$(( by + (bh - 13) / 2 ))
wait_brightness $((bx + 2)) $((boxY + 2)) 9 9 ">" 0.99
xdotool mousemove --window "$win" $((bx + 6)) $((by + bh / 2)) click 1
wait_messages 1
wait_brightness $((bx + 2)) $((boxY + 2)) 9 9 "<" 0.9
xdotool mousemove --window "$win" $((bx + bw - 3)) $((by + bh / 2)) click 1
wait_messages 2
expect_messages "checkbox 1|checkbox 0|"
wait_brightness $((bx + 2)) $((boxY + 2)) 9 9 ">" 0.99

# Slider 0.1..10, logarithmic: press at the left end of the track, drag past
# the right end and release there.
read -r tx ty tw th <<<"$(rect slider)"
cy=$(( ty + th / 2 ))
before=$(messages | wc -l)
xdotool mousemove --window "$win" "$tx" "$cy" mousedown 1 \
  mousemove --window "$win" $((tx + 40)) "$cy" \
  mousemove --window "$win" $((tx + 80)) $((cy + 30)) \
  mousemove --window "$win" $((tx + 120)) "$cy" \
  mousemove --window "$win" $((tx + tw)) "$cy" \
  mousemove --window "$win" $((tx + tw + 60)) "$cy" \
  mouseup 1
wait_messages $((before + 7))
values=$(messages | tail -n +$((before + 1)) | awk '$1 == "slider" { print $2 }')
[ "$(echo "$values" | wc -l)" -eq 7 ] || live_fail "slider sent: $(echo $values)"
echo "$values" | awk 'NR == 1 && $1 != 0.1 { exit 1 }
  NR >= 2 && NR <= 5 && $1 <= prev { exit 1 }
  NR >= 5 && $1 != 10 { exit 1 }
  { prev = $1 }' || live_fail "slider values not rising from 0.1 to 10: $(echo $values)"

# Push button: darker face while held, one message on release over it, none
# when released elsewhere.
read -r px py pw ph <<<"$(rect button)"
before=$(messages | wc -l)
face=$(convert "$tmp/shot.png" -crop "20x4+$((px + 4))+$((py + 3))" +repage -format '%[fx:mean]' info:)
xdotool mousemove --window "$win" $((px + pw / 2)) $((py + ph / 2)) mousedown 1
wait_brightness $((px + 4)) $((py + 3)) 20 4 "<" "$(awk -v f="$face" 'BEGIN { print f - 0.03 }')"
xdotool mouseup 1
wait_messages $((before + 1))
xdotool mousemove --window "$win" $((px + pw / 2)) $((py + ph / 2)) mousedown 1 \
  mousemove --window "$win" $((px + pw + 40)) $((py + ph / 2)) mouseup 1
sleep 0.3
[ "$(messages | tail -n +$((before + 1)) | tr '\n' '|')" = "button|" ] ||
  live_fail "button messages: $(messages | tail -n +$((before + 1)) | tr '\n' '|')"

# A click away from the popup's button opens no menu.
xdotool mousemove --window "$win" 20 10 click 1
sleep 0.3
if xdotool search --onlyvisible --name '^glow menu$' >/dev/null 2>&1; then
  live_fail "a menu opened outside the popup button"
fi

# Popup: click its button, then the menu's second entry; then press on the
# button, drag to the second entry and release there, which sends again
# although it is current.
read -r ux uy uw uh <<<"$(rect popup)"
open_menu() {  # BUTTON-ACTION...
  xdotool mousemove --window "$win" $((ux + 10)) $((uy + uh / 2)) "$@"
  menu=$(live_wait_window "glow menu")
  eval "$(xdotool getwindowgeometry --shell "$menu")"
}
choose_second() {
  open_menu click 1
  # Three entries of equal height inside an even border: the second is the
  # middle third.
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
  live_wait_gone --onlyvisible --name '^glow menu$'
}
drag_to_second() {
  open_menu mousedown 1
  xdotool mousemove $((X + WIDTH / 2)) $((Y + 5)) mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) \
    mouseup 1
  live_wait_gone --onlyvisible --name '^glow menu$'
}
live_screenshot "$win" "$tmp/popup-before.png"
before=$(messages | wc -l)
choose_second
wait_messages $((before + 1))
drag_to_second
wait_messages $((before + 2))
[ "$(messages | tail -n +$((before + 1)) | tr '\n' '|')" = "popup Second|popup Second|" ] ||
  live_fail "popup messages: $(messages | tail -n +$((before + 1)) | tr '\n' '|')"
# The button now shows another text.
live_screenshot "$win" "$tmp/popup-after.png"
crop="${uw}x${uh}+${ux}+${uy}"
convert "$tmp/popup-before.png" -crop "$crop" +repage "$tmp/a.png"
convert "$tmp/popup-after.png" -crop "$crop" +repage "$tmp/b.png"
diff=$(compare -metric AE "$tmp/a.png" "$tmp/b.png" null: 2>&1 || true)
[ "${diff%% *}" -gt 20 ] || live_fail "the popup's button did not change ($diff pixels)"

# The menu opens under the button, and a press outside it closes it and
# sends nothing.
open_menu click 1
[ "$Y" -ge $((uy + uh)) ] || live_fail "the menu (y $Y) covers the button (bottom $((uy + uh)))"
before=$(messages | wc -l)
xdotool mousemove 900 900 click 1
live_wait_gone --onlyvisible --name '^glow menu$'

# Keys. Tab goes through the slider, the check box, the linear slider, the
# button and the popup, in that order; the ring shows round the focus.
xdotool mousemove --window "$win" 5 5 key Tab
read -r tx ty tw th <<<"$(rect slider)"
ring_at() {  # X Y: the ring's blue on the pixel
  live_screenshot "$win" "$tmp/ring.png"
  live_colour_near "$(live_pixel "$tmp/ring.png" "$1" "$2")" "40 90 200" 30
}
# The slider's widget starts at the margin, 10 px in; the ring 3 px outside.
live_until 5 ring_at 7 $((ty + th / 2)) || live_fail "no focus ring left of the slider"
# Home, a hundredth of the track up, a tenth up (to the next tenth), End, a
# tenth down: one message each, 0.1 x 100^t.
xdotool key Home key Right key Prior key End key Next
wait_messages $((before + 5))
values=$(messages | tail -n 5 | awk '{ print $2 }' | tr '\n' ' ')
[ "$values" = "0.1 0.104712855 0.158489319 10 6.30957344 " ] || live_fail "slider keys sent: $values"
xdotool key Tab key space key Tab key Tab key Return key space
wait_messages $((before + 8))
[ "$(messages | tail -n 3 | tr '\n' '|')" = "checkbox 1|button|button|" ] ||
  live_fail "box and button keys: $(messages | tail -n 3 | tr '\n' '|')"
# Shift+Tab back to the linear slider, Tab twice to the popup; Down opens its
# menu, Down moves to the third item, Return takes it.
xdotool key shift+Tab key Tab key Tab key Down
live_wait_window "glow menu" >/dev/null
xdotool key Down key Return
wait_messages $((before + 9))
[ "$(messages | tail -n 1)" = "popup Third" ] || live_fail "popup keys: $(messages | tail -n 1)"
live_wait_gone --onlyvisible --name '^glow menu$'
# Escape closes the menu and sends nothing.
xdotool key space
live_wait_window "glow menu" >/dev/null
xdotool key Up key Escape
live_wait_gone --onlyvisible --name '^glow menu$'
sleep 0.3
[ "$(messages | wc -l)" -eq $((before + 9)) ] || live_fail "Escape sent: $(messages | tail -n 1)"
echo "glow widgets: all checks passed"
