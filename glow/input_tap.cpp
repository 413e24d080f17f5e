/*
 * Holds one process-wide tap pointer and hold flag, initially null and false; the tap is borrowed,
 * never deleted here.
 */
#include "glow/input_tap.h"

namespace glow {

namespace {
GlowInputTap* installedTap = nullptr;
bool held = false;
} // namespace

void setInputTap(GlowInputTap* tap) {
    installedTap = tap;
}

GlowInputTap* inputTap() {
    return installedTap;
}

void holdUserInput(bool hold) {
    held = hold;
}

bool userInputHeld() {
    return held;
}

} // namespace glow
