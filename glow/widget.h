#pragma once
// Base of every widget: a rectangle in its window, a parent, layout in two
// steps (measure, then place), drawing through the painter, and pointer input
// in window coordinates. Widgets know nothing of GLUT; the window that shows
// them is reached through GlowWidgetHost.

#include "glow/geometry.h"

namespace glow {

class GlowPainter;
class GlowLabeledPopupMenuWidget;

// What a widget may ask of the window that shows it.
class GlowWidgetHost {
public:
    virtual ~GlowWidgetHost() = default;
    virtual void requestRepaint() = 0;
    // The widget tree changed size (e.g. a popup got a wider item).
    virtual void requestRelayout() {}
};

class GlowWidget {
public:
    GlowWidget() = default;
    GlowWidget(const GlowWidget&) = delete;
    GlowWidget& operator=(const GlowWidget&) = delete;
    virtual ~GlowWidget() = default;

    GlowWidget* parent() const { return parent_; }
    const GlowRect& rect() const { return rect_; }

    // Preferred size for the given font.
    virtual GlowSize measure(const GlowTextMetrics& metrics) const = 0;
    // Sets the widget's rectangle and lays out whatever it holds.
    virtual void place(const GlowRect& r, const GlowTextMetrics& metrics);
    virtual void paint(GlowPainter& painter) const = 0;

    // The innermost widget under (x, y) that takes pointer input, or null.
    virtual GlowWidget* hit(int x, int y);
    // The popup whose button is under (x, y), or null.
    virtual GlowLabeledPopupMenuWidget* popupAt(int x, int y);

    // Left-button input; the widget that got the press gets the drags and the
    // release, wherever the pointer goes.
    virtual void mouseDown(int x, int y);
    virtual void mouseDrag(int x, int y);
    virtual void mouseUp(int x, int y);

    // The window showing this widget, or null when it is not in one.
    GlowWidgetHost* host() const;

protected:
    void requestRepaint() const;
    void requestRelayout() const;

private:
    friend class GlowQuickPanelWidget;
    friend class GlowWidgetRoot;
    GlowWidget* parent_ = nullptr;
    GlowWidgetHost* host_ = nullptr;  // set on the root only
    GlowRect rect_;
};

}  // namespace glow
