/*
 * Draws a push button and sends its message. A click and the Space or Return key both go through
 * clicked() to deliver(), so the receiver can't tell them apart.
 */
#include "glow/pushbutton.h"

#include <algorithm>

#include "glow/input_tap.h"
#include "glow/painter.h"

namespace glow {

namespace {
constexpr int paddingX = 14;
constexpr int paddingY = 5;
constexpr int minimumWidth = 80;
} // namespace

GlowPushButtonWidget::GlowPushButtonWidget(const char* label,
                                           TReceiver<const GlowPushButtonMessage&>* receiver)
    : GlowClickWidget(label), sender_(receiver) {}

GlowSize GlowPushButtonWidget::measure(const GlowTextMetrics& metrics) const {
    // At scale 1 a label 60 pixels wide gives 60 + 28 = 88; one of 40 would give 68 and gets the
    // minimum of 80.
    return {
        std::max(metrics.px(minimumWidth), metrics.textWidth(label_) + 2 * metrics.px(paddingX)),
        metrics.lineHeight() + 2 * metrics.px(paddingY)};
}

void GlowPushButtonWidget::paint(GlowPainter& painter) const {
    const GlowRect& r = rect();
    bool down = isPressed();
    painter.fillRect(r, down ? colours::faceDark : colours::face);
    painter.bevel(r, !down);
    // The label moves by a pixel while pressed, as if pushed in.
    const GlowTextMetrics& m = painter.metrics();
    int shift = down ? m.px(1) : 0;
    painter.text(r.x + (r.width - m.textWidth(label_)) / 2 + shift,
                 r.y + (r.height - m.lineHeight()) / 2 + shift, label_, colours::text);
}

bool GlowPushButtonWidget::keyDown(GlowKey key) {
    if (key != GlowKey::space && key != GlowKey::enter)
        return false;
    clicked();
    return true;
}

void GlowPushButtonWidget::deliver() {
    // The tap is told first, because the receiver may destroy this button during send().
    if (GlowInputTap* tap = inputTap())
        tap->pushButtonMessage({this});
    sender_.send({this});
}

} // namespace glow
