#pragma once

#include "glow/glow.h"

// The rules shared by every slider of the palette and the force panels: each
// slider is logarithmic with one tick mark, at the middle of its track, and a
// signed quantity takes its magnitude from the slider and its sign from a
// "Negative" box.
inline constexpr int kMiddleTick = 1;

// -1 while the box is ticked, +1 otherwise.
inline double signOf(const glow::GlowCheckBoxWidget* box) {
    return box->state() == glow::GlowCheckBoxWidget::on ? -1.0 : 1.0;
}
