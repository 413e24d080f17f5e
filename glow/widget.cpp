#include "glow/widget.h"

namespace glow {

void GlowWidget::place(const GlowRect& r, const GlowTextMetrics&) { rect_ = r; }

GlowWidget* GlowWidget::hit(int x, int y) { return rect_.contains(x, y) ? this : nullptr; }

GlowLabeledPopupMenuWidget* GlowWidget::popupAt(int, int) { return nullptr; }

void GlowWidget::mouseDown(int, int) {}
void GlowWidget::mouseDrag(int, int) {}
void GlowWidget::mouseUp(int, int) {}

GlowWidgetHost* GlowWidget::host() const {
    const GlowWidget* w = this;
    while (w->parent_) w = w->parent_;
    return w->host_;
}

void GlowWidget::requestRepaint() const {
    if (GlowWidgetHost* h = host()) h->requestRepaint();
}

void GlowWidget::requestRelayout() const {
    if (GlowWidgetHost* h = host()) h->requestRelayout();
}

}  // namespace glow
