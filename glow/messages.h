#pragma once
// The messages widgets send. Each names the widget that sent it, so that a
// receiver serving several widgets can tell them apart by pointer.

namespace glow {

class GlowLabeledSliderWidget;
class GlowCheckBoxWidget;
class GlowPushButtonWidget;
class GlowLabeledPopupMenuWidget;

struct GlowSliderMessage {
    GlowLabeledSliderWidget* widget;
    double value; // the slider's new value, within [minimum, maximum]
};

struct GlowCheckBoxMessage {
    GlowCheckBoxWidget* widget;
    int state; // 0 off, 1 on
};

struct GlowPushButtonMessage {
    GlowPushButtonWidget* widget;
};

struct GlowPopupMenuMessage {
    GlowLabeledPopupMenuWidget* widget; // its current item is the one chosen
    int item;                           // index of that item
};

} // namespace glow
