/*
 * Draws a labelled box and turns a click or the space key into a change of state. Both inputs go
 * through clicked(), which picks the opposite state and hands it to deliver(); that stores it,
 * requests a repaint, then tells the input tap first and the receiver second.
 */
#include "glow/checkbox.h"

#include <algorithm>

#include "glow/input_tap.h"
#include "glow/painter.h"

namespace glow {

namespace {
constexpr int labelGap = 6;  // between box and label
constexpr int markInset = 3; // from the box's edge to the check mark
} // namespace

GlowCheckBoxWidget::GlowCheckBoxWidget(const char* label, State initial,
                                       TReceiver<const GlowCheckBoxMessage&>* receiver)
    : GlowClickWidget(label), state_(initial), sender_(receiver) {}

void GlowCheckBoxWidget::setState(State s) {
    state_ = s;
    requestRepaint();
}

GlowSize GlowCheckBoxWidget::measure(const GlowTextMetrics& metrics) const {
    return {metrics.px(boxSize) + metrics.px(labelGap) + metrics.textWidth(label_),
            std::max(metrics.px(boxSize), metrics.lineHeight())};
}

void GlowCheckBoxWidget::clicked() {
    deliver(state_ == on ? off : on);
}

bool GlowCheckBoxWidget::keyDown(GlowKey key) {
    if (key != GlowKey::space)
        return false;
    clicked();
    return true;
}

// The state is stored before anyone is told, so a tap or receiver that calls state() already sees
// the new value. It is not compared with the old one: delivering the current state again still
// sends a message.
void GlowCheckBoxWidget::deliver(State s) {
    setState(s);
    if (GlowInputTap* tap = inputTap())
        tap->checkBoxMessage({this, state_});
    sender_.send({this, state_});
}

void GlowCheckBoxWidget::paint(GlowPainter& painter) const {
    const GlowFontMetrics& m = painter.metrics();
    const GlowRect& r = rect();
    const int side = m.px(boxSize);
    // measure() asks for the taller of box and text line, so each is centred in the row: with a
    // height of 20, a 13-pixel box starts 3 below the top.
    GlowRect box{r.x, r.y + (r.height - side) / 2, side, side};
    painter.fillRect(box, isPressed() ? colours::face : colours::field);
    painter.bevel(box, false);
    if (state_ == on) {
        // A check mark: a short stroke down to the right, then a long one up,
        // each two (scaled) pixels thick.
        const int unit = m.px(1);
        int x0 = box.x + m.px(markInset), yb = box.bottom() - m.px(markInset) - unit;
        for (int i = 0; i < 3; ++i)
            painter.fillRect({x0 + i * unit, yb + (i - 4) * unit, unit, 2 * unit}, colours::text);
        for (int i = 0; i < 5; ++i)
            painter.fillRect({x0 + (3 + i) * unit, yb - i * unit, unit, 2 * unit}, colours::text);
    }
    int textTop = r.y + (r.height - m.lineHeight()) / 2;
    painter.text(box.right() + m.px(labelGap), textTop, label_, colours::text);
}

} // namespace glow
