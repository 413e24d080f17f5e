/*
 * Shows one item of a list on a button next to a label, and hands the opening of the list to the
 * window's host. A press on the button and the accepted keys both end in openMenu(); the user's
 * choice goes through chooseItem(), the one path here that sends a message. place() computes the
 * button rectangle that hit testing and painting then use, so it has to run before them.
 */
#include "glow/popup.h"

#include <algorithm>

#include "glow/input_tap.h"
#include "glow/painter.h"
#include "glow/text.h"

namespace glow {

namespace {
// Pixels at scale 1.
constexpr int labelGap = 8; // between label and button
constexpr int paddingX = 8; // text inside the button
constexpr int paddingY = 5;
constexpr int arrowSize = 9;   // width of the arrow box on the right
constexpr int arrowHeight = 5; // rows of the arrow
// The button keeps one width whatever its items: a long name is cut with an
// ellipsis rather than widening the window.
constexpr int buttonWidth = 160;
// Three paddings: left of the text, between text and arrow, and right of the arrow. At scale 1
// that leaves 160 - 24 - 9 = 127 pixels for the text.
constexpr int textWidthInButton = buttonWidth - 3 * paddingX - arrowSize;
const std::string noItem;
} // namespace

GlowLabeledPopupMenuWidget::GlowLabeledPopupMenuWidget(
    const char* label, TReceiver<const GlowPopupMenuMessage&>* receiver)
    : label_(label), sender_(receiver) {}

void GlowLabeledPopupMenuWidget::appendItem(const char* text) {
    items_.emplace_back(text);
    if (current_ < 0)
        current_ = 0;
    requestRelayout();
    requestRepaint();
}

// The result refers into items_ or to the file's constant, so it must not be kept across an
// appendItem(), which can move the strings.
const std::string& GlowLabeledPopupMenuWidget::currentItemText() const {
    return current_ < 0 ? noItem : items_[static_cast<size_t>(current_)];
}

void GlowLabeledPopupMenuWidget::setCurrentItem(int index) {
    if (index < 0 || index >= numItems())
        return;
    current_ = index;
    requestRepaint();
}

bool GlowLabeledPopupMenuWidget::setCurrentItemText(const std::string& text) {
    const auto found = std::find(items_.begin(), items_.end(), text);
    if (found == items_.end())
        return false;
    setCurrentItem(static_cast<int>(found - items_.begin()));
    return true;
}

void GlowLabeledPopupMenuWidget::chooseItem(int index) {
    if (index < 0 || index >= numItems())
        return;
    current_ = index;
    requestRepaint();
    // The tap and the repaint request come before send(): the receiver may destroy this widget in
    // its handler, so no member is touched afterwards.
    if (GlowInputTap* tap = inputTap())
        tap->popupMenuMessage({this, index});
    sender_.send({this, index});
}

GlowSize GlowLabeledPopupMenuWidget::measure(const GlowTextMetrics& metrics) const {
    return {metrics.textWidth(label_) + metrics.px(labelGap) + metrics.px(buttonWidth),
            metrics.lineHeight() + 2 * metrics.px(paddingY)};
}

void GlowLabeledPopupMenuWidget::place(const GlowRect& r, const GlowTextMetrics& metrics) {
    GlowWidget::place(r, metrics);
    button_ = {r.x + metrics.textWidth(label_) + metrics.px(labelGap), r.y, metrics.px(buttonWidth),
               r.height};
}

// Only the button reacts; a press on the label hits nothing.
GlowWidget* GlowLabeledPopupMenuWidget::hit(int x, int y) {
    return button_.contains(x, y) ? this : nullptr;
}

void GlowLabeledPopupMenuWidget::openMenu() {
    if (numItems() == 0)
        return;
    if (GlowWidgetHost* h = host())
        h->openPopupMenu(*this);
}

void GlowLabeledPopupMenuWidget::mouseDown(int, int) {
    openMenu();
}

bool GlowLabeledPopupMenuWidget::keyDown(GlowKey key) {
    if (key != GlowKey::space && key != GlowKey::enter && key != GlowKey::down)
        return false;
    // The key counts as taken even when the list is empty and no menu opens.
    openMenu();
    return true;
}

void GlowLabeledPopupMenuWidget::paint(GlowPainter& painter) const {
    const GlowTextMetrics& m = painter.metrics();
    int textTop = rect().y + (rect().height - m.lineHeight()) / 2;
    painter.text(rect().x, textTop, label_, colours::text);

    painter.fillRect(button_, colours::face);
    painter.bevel(button_, true);
    painter.text(button_.x + m.px(paddingX), textTop,
                 elideToWidth(currentItemText(), m.px(textWidthInButton), m), colours::text);
    // The arrow box ends one padding short of the button's right edge and is centred in its
    // height.
    GlowRect arrow{button_.right() - m.px(paddingX) - m.px(arrowSize),
                   button_.y + (button_.height - m.px(arrowHeight)) / 2, m.px(arrowSize),
                   m.px(arrowHeight)};
    painter.arrowDown(arrow, colours::text);
}

} // namespace glow
