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
    return {boxSize + labelGap + metrics.textWidth(label_),
            std::max(boxSize, metrics.lineHeight())};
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

void GlowCheckBoxWidget::deliver(State s) {
    setState(s);
    if (GlowInputTap* tap = inputTap())
        tap->checkBoxMessage({this, state_});
    sender_.send({this, state_});
}

void GlowCheckBoxWidget::paint(GlowPainter& painter) const {
    const GlowRect& r = rect();
    GlowRect box{r.x, r.y + (r.height - boxSize) / 2, boxSize, boxSize};
    painter.fillRect(box, isPressed() ? colours::face : colours::field);
    painter.bevel(box, false);
    if (state_ == on) {
        // A check mark of three short diagonal strokes, two pixels thick.
        int x0 = box.x + markInset, yb = box.bottom() - markInset - 1;
        for (int i = 0; i < 3; ++i)
            painter.vline(x0 + i, yb - 4 + i, yb - 2 + i, colours::text);
        for (int i = 0; i < 5; ++i)
            painter.vline(x0 + 3 + i, yb - i, yb + 2 - i, colours::text);
    }
    int textTop = r.y + (r.height - painter.metrics().lineHeight()) / 2;
    painter.text(box.right() + labelGap, textTop, label_, colours::text);
}

} // namespace glow
