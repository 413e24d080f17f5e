/*
 * Gives widgets their default behaviour and turns press, drag and release into a click. Repaint
 * and relayout requests climb the parent links to the root and go to its host; in a tree without a
 * host they do nothing.
 */
#include "glow/widget.h"

namespace glow {

void GlowWidget::place(const GlowRect& r, const GlowTextMetrics&) {
    rect_ = r;
}

GlowWidget* GlowWidget::hit(int x, int y) {
    return rect_.contains(x, y) ? this : nullptr;
}

void GlowWidget::mouseDown(int, int) {}
void GlowWidget::mouseDrag(int, int) {}
void GlowWidget::mouseUp(int, int) {}
bool GlowWidget::keyDown(GlowKey) {
    return false;
}

GlowWidgetHost* GlowWidget::host() const {
    const GlowWidget* w = this;
    while (w->parent_)
        w = w->parent_;
    return w->host_;
}

void GlowWidget::requestRepaint() const {
    if (GlowWidgetHost* h = host())
        h->requestRepaint();
}

void GlowWidget::requestRelayout() const {
    if (GlowWidgetHost* h = host())
        h->requestRelayout();
}

void GlowClickWidget::mouseDown(int x, int y) {
    pressed_ = true;
    inside_ = rect().contains(x, y);
    requestRepaint();
}

void GlowClickWidget::mouseDrag(int x, int y) {
    bool inside = rect().contains(x, y);
    // isPressed() changes only when the pointer crosses the edge, so other drags need no repaint.
    if (inside != inside_)
        requestRepaint();
    inside_ = inside;
}

void GlowClickWidget::mouseUp(int x, int y) {
    // Decided before the flags are cleared; a release with no press before it is no click.
    bool click = pressed_ && rect().contains(x, y);
    pressed_ = inside_ = false;
    requestRepaint();
    if (click)
        clicked();
}

} // namespace glow
