/*
 * Keeps the tap pointer and the playback hold in the toolkit's shared state; input also counts as
 * held while jobs run.
 */
#include "glow/input_tap.h"

#include "glow/toolkit_state.h"

namespace glow {

void setInputTap(GlowInputTap* tap) {
    toolkit().input.tap = tap;
}

GlowInputTap* inputTap() {
    return toolkit().input.tap;
}

void holdUserInput(bool hold) {
    toolkit().input.heldByPlayback = hold;
}

bool inputHeld() {
    return toolkit().input.heldByPlayback || !toolkit().jobs.running.empty();
}

} // namespace glow
