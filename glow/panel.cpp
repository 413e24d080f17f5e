/*
 * Stacks widgets from top to bottom in panels that may nest, and routes pointer and keyboard input
 * to them from the root. Layout takes two passes: measure() works from the children up, then
 * place() hands rectangles down, and painting and hit tests rely on those rectangles. The root
 * adds a margin and keeps two pointers into the tree: the widget that holds the pointer from press
 * to release, and the one with the keyboard focus. Both are plain pointers to widgets the panels
 * own.
 */
#include "glow/panel.h"

#include <algorithm>

#include "glow/painter.h"

namespace glow {

namespace {
constexpr int frameLine = 2; // an etched groove is two pixels wide
constexpr int titleGap = 2;  // face colour each side of a frame's title
// The focus ring's colour.
constexpr GlowColour focusColour{40, 90, 200};

// Walks depth first in the order of adding. A panel is never listed itself, only searched, so Tab
// passes through nested panels as if their widgets stood in one list.
void collectFocus(const GlowWidget& w, std::vector<GlowWidget*>& order) {
    if (const auto* panel = dynamic_cast<const GlowQuickPanelWidget*>(&w)) {
        for (const auto& child : panel->children())
            collectFocus(*child, order);
    } else if (w.takesFocus()) {
        order.push_back(const_cast<GlowWidget*>(&w));
    }
}
} // namespace

GlowQuickPanelWidget::GlowQuickPanelWidget(Style style, const char* title)
    : style_(style), title_(title) {}

template <class W> W* GlowQuickPanelWidget::adopt(std::unique_ptr<W> w) {
    // Taken before the move, which leaves w empty. children_ owns the widget from then on, and the
    // caller's pointer is good only while it does.
    W* raw = w.get();
    raw->parent_ = this;
    children_.push_back(std::move(w));
    requestRelayout();
    return raw;
}

GlowLabelWidget* GlowQuickPanelWidget::addLabel(const char* text) {
    return adopt(std::make_unique<GlowLabelWidget>(text));
}

GlowLabeledSliderWidget*
GlowQuickPanelWidget::addSlider(double minimum, double maximum, double initial,
                                GlowSliderMapping mapping, int numTicks,
                                const char* endLabelTemplate, const char* labelTemplate,
                                TReceiver<const GlowSliderMessage&>* receiver) {
    return adopt(std::make_unique<GlowLabeledSliderWidget>(
        minimum, maximum, initial, mapping, numTicks, endLabelTemplate, labelTemplate, receiver));
}

GlowCheckBoxWidget*
GlowQuickPanelWidget::addCheckBox(const char* label, GlowCheckBoxWidget::State initial,
                                  TReceiver<const GlowCheckBoxMessage&>* receiver) {
    return adopt(std::make_unique<GlowCheckBoxWidget>(label, initial, receiver));
}

GlowPushButtonWidget*
GlowQuickPanelWidget::addPushButton(const char* label,
                                    TReceiver<const GlowPushButtonMessage&>* receiver) {
    return adopt(std::make_unique<GlowPushButtonWidget>(label, receiver));
}

GlowLabeledPopupMenuWidget*
GlowQuickPanelWidget::addPopupMenu(const char* label,
                                   TReceiver<const GlowPopupMenuMessage&>* receiver) {
    return adopt(std::make_unique<GlowLabeledPopupMenuWidget>(label, receiver));
}

GlowQuickPanelWidget* GlowQuickPanelWidget::addPanel(Style style, const char* title) {
    return adopt(std::make_unique<GlowQuickPanelWidget>(style, title));
}

int GlowQuickPanelWidget::insetLeft(const GlowTextMetrics& metrics) const {
    return style_ == etchedStyle ? metrics.px(frameLine) + metrics.px(framePadding) : 0;
}
int GlowQuickPanelWidget::insetTop(const GlowTextMetrics& metrics) const {
    // The title's line is reserved even when the title is empty, because the groove still runs
    // through its middle.
    return style_ == etchedStyle ? metrics.lineHeight() + metrics.px(framePadding) / 2 : 0;
}
int GlowQuickPanelWidget::insetBottom(const GlowTextMetrics& metrics) const {
    return style_ == etchedStyle ? metrics.px(frameLine) + metrics.px(framePadding) : 0;
}

// Gives the panel's own sliders one common label column, as wide as the widest needs. It takes two
// passes because no width can be set before all are known. Sliders in a nested panel are aligned
// among themselves, when that panel is measured.
void GlowQuickPanelWidget::alignSliders(const GlowTextMetrics& metrics) const {
    int column = 0;
    std::vector<GlowLabeledSliderWidget*> sliders;
    for (const auto& child : children_) {
        if (auto* s = dynamic_cast<GlowLabeledSliderWidget*>(child.get())) {
            sliders.push_back(s);
            column = std::max(column, s->labelColumnWidth(metrics));
        }
    }
    for (GlowLabeledSliderWidget* s : sliders)
        s->setAlignedLabelWidth(column);
}

GlowSize GlowQuickPanelWidget::measure(const GlowTextMetrics& metrics) const {
    // Must come before the children are measured, since it changes the sliders' label widths.
    alignSliders(metrics);
    GlowSize content;
    for (size_t i = 0; i < children_.size(); ++i) {
        GlowSize s = children_[i]->measure(metrics);
        content.width = std::max(content.width, s.width);
        // Spacing goes only between children: heights of 20 and 30 with a spacing of 6 make 56. An
        // empty panel measures as its insets alone.
        content.height += s.height + (i > 0 ? metrics.px(spacing) : 0);
    }
    GlowSize s{content.width + 2 * insetLeft(metrics),
               content.height + insetTop(metrics) + insetBottom(metrics)};
    // A long title widens the panel, leaving two indents' worth of room on each side of the text
    // beyond what the children need.
    if (style_ == etchedStyle && !title_.empty())
        s.width = std::max(s.width, metrics.textWidth(title_) + 4 * metrics.px(titleIndent));
    return s;
}

void GlowQuickPanelWidget::place(const GlowRect& r, const GlowTextMetrics& metrics) {
    GlowWidget::place(r, metrics);
    int x = r.x + insetLeft(metrics);
    int innerWidth = r.width - 2 * insetLeft(metrics);
    int y = r.y + insetTop(metrics);
    for (const auto& child : children_) {
        // Measured again rather than remembered from measure(), so a child must give the same
        // answer while nothing has changed.
        GlowSize s = child->measure(metrics);
        bool isPanel = dynamic_cast<GlowQuickPanelWidget*>(child.get()) != nullptr;
        // Nested panels stretch to the full inner width, so that their frames line up; other
        // widgets keep the width they asked for.
        child->place({x, y, isPanel ? innerWidth : s.width, s.height}, metrics);
        y += s.height + metrics.px(spacing);
    }
}

void GlowQuickPanelWidget::paint(GlowPainter& painter) const {
    if (style_ == etchedStyle) {
        const GlowTextMetrics& m = painter.metrics();
        const GlowRect& r = rect();
        // The groove runs through the middle of the title line; the title
        // sits on it, over a gap cleared in the face colour.
        int lineY = r.y + m.lineHeight() / 2;
        painter.etchedRect({r.x, lineY, r.width, r.bottom() - lineY});
        if (!title_.empty()) {
            int tw = m.textWidth(title_);
            const int gap = m.px(titleGap);
            // The order matters: this fill wipes the groove behind the title, so it comes after
            // the groove and before the text.
            painter.fillRect({r.x + m.px(titleIndent) - gap, r.y, tw + 2 * gap, m.lineHeight()},
                             colours::face);
            painter.text(r.x + m.px(titleIndent), r.y, title_, colours::text);
        }
    }
    for (const auto& child : children_)
        child->paint(painter);
}

// The first child whose rectangle holds the point decides, even if its answer is null. The panel
// never returns itself, so frames and the gaps between children hit nothing.
GlowWidget* GlowQuickPanelWidget::hit(int x, int y) {
    for (const auto& child : children_) {
        if (child->rect().contains(x, y))
            return child->hit(x, y);
    }
    return nullptr;
}

GlowWidgetRoot::GlowWidgetRoot(GlowWidgetHost* host) : GlowQuickPanelWidget(plainStyle, "") {
    host_ = host;
}

GlowSize GlowWidgetRoot::measure(const GlowTextMetrics& metrics) const {
    GlowSize s = GlowQuickPanelWidget::measure(metrics);
    const int m = metrics.px(margin);
    return {s.width + 2 * m, s.height + 2 * m};
}

void GlowWidgetRoot::place(const GlowRect& r, const GlowTextMetrics& metrics) {
    const int m = metrics.px(margin);
    // This call also places the panel itself, at the inner rectangle; the one after it puts the
    // root back to the whole of r, margin included.
    GlowQuickPanelWidget::place({r.x + m, r.y + m, r.width - 2 * m, r.height - 2 * m}, metrics);
    GlowWidget::place(r, metrics);
}

GlowSize GlowWidgetRoot::pack(const GlowTextMetrics& metrics) {
    GlowSize s = measure(metrics);
    place({0, 0, s.width, s.height}, metrics);
    return s;
}

void GlowWidgetRoot::pointerDown(int button, int x, int y) {
    // A second left press during a capture is ignored, so the first widget still gets its release.
    if (button != leftButton || captured_)
        return;
    captured_ = hit(x, y);
    if (!captured_)
        return;
    // A click moves the focus but hides the ring until a key is pressed. Clicking a widget that
    // takes no focus leaves the focus where it was.
    if (captured_->takesFocus()) {
        focused_ = captured_;
        focusVisible_ = false;
    }
    captured_->mouseDown(x, y);
}

void GlowWidgetRoot::pointerDrag(int x, int y) {
    if (captured_)
        captured_->mouseDrag(x, y);
}

void GlowWidgetRoot::pointerUp(int button, int x, int y) {
    if (button != leftButton || !captured_)
        return;
    GlowWidget* w = captured_;
    // Cleared before the call, so that the widget's handler already finds the pointer free, and no
    // member is touched after it.
    captured_ = nullptr;
    w->mouseUp(x, y);
}

} // namespace glow

namespace glow {

std::vector<GlowWidget*> GlowWidgetRoot::focusOrder() const {
    std::vector<GlowWidget*> order;
    for (const auto& child : children())
        collectFocus(*child, order);
    return order;
}

// From no focus, Tab goes to the first widget and Shift+Tab to the last.
void GlowWidgetRoot::moveFocus(int direction) {
    const std::vector<GlowWidget*> order = focusOrder();
    if (order.empty())
        return;
    const auto count = static_cast<std::ptrdiff_t>(order.size());
    const auto at = std::find(order.begin(), order.end(), focused_) - order.begin();
    std::ptrdiff_t next = 0;
    // Not found, which covers both no focus and a focused widget that is no longer in the order.
    // Otherwise count is added before the remainder, which would be negative in C++: with three
    // widgets, going back from 0 gives (0 - 1 + 3) % 3 = 2.
    if (at == count)
        next = direction > 0 ? 0 : count - 1;
    else
        next = (at + direction + count) % count;
    focused_ = order[static_cast<size_t>(next)];
}

bool GlowWidgetRoot::keyPressed(GlowKey key) {
    // Tab moves the focus even while a widget holds the pointer; other keys are refused then.
    if (key == GlowKey::tab || key == GlowKey::backTab) {
        moveFocus(key == GlowKey::tab ? 1 : -1);
        focusVisible_ = focused_ != nullptr;
        requestRepaint();
        return focused_ != nullptr;
    }
    if (!focused_ || captured_)
        return false;
    // The first key after a click brings the ring back and still reaches the widget.
    if (!focusVisible_) {
        focusVisible_ = true;
        requestRepaint();
    }
    // The widget's message may close the window: nothing here is touched after.
    return focused_->keyDown(key);
}

void GlowWidgetRoot::paint(GlowPainter& painter) const {
    GlowQuickPanelWidget::paint(painter);
    if (!focused_ || !focusVisible_)
        return;
    const GlowRect r = focused_->focusRect();
    // strokeRect() draws inside its rectangle, so the line's thickness is added to the gap. With a
    // gap of 2 and a line of 1, a widget at x 10 and 50 wide gets a ring at x 7, 56 wide.
    const int out = painter.metrics().px(focusGap) + painter.line();
    painter.strokeRect({r.x - out, r.y - out, r.width + 2 * out, r.height + 2 * out}, focusColour);
}

} // namespace glow
