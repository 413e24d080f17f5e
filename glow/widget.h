#pragma once
// Base of every widget: a rectangle in its window, a parent, layout in two
// steps (measure, then place), drawing through the painter, pointer input
// in window coordinates, and keys while it has the keyboard focus. Widgets
// know nothing of GLUT; the window that shows them is reached through
// GlowWidgetHost.

#include <string>

#include "glow/geometry.h"
#include "glow/keys.h"

namespace glow {

class GlowLabeledPopupMenuWidget;
class GlowPainter;

// What a widget may ask of the window that shows it.
class GlowWidgetHost {
  public:
    virtual ~GlowWidgetHost() = default;
    virtual void requestRepaint() = 0;
    // The widget tree changed size (e.g. a popup got a wider item).
    virtual void requestRelayout() {}
    // Opens the popup's list of items for the user to choose from.
    virtual void openPopupMenu(GlowLabeledPopupMenuWidget&) {}
};

class GlowWidget {
  public:
    GlowWidget() = default;
    GlowWidget(const GlowWidget&) = delete;
    GlowWidget& operator=(const GlowWidget&) = delete;
    virtual ~GlowWidget() = default;

    const GlowRect& rect() const { return rect_; }

    // Preferred size for the given font.
    virtual GlowSize measure(const GlowTextMetrics& metrics) const = 0;
    // Sets the widget's rectangle and lays out whatever it holds.
    virtual void place(const GlowRect& r, const GlowTextMetrics& metrics);
    virtual void paint(GlowPainter& painter) const = 0;

    // The innermost widget under (x, y) that takes pointer input, or null.
    virtual GlowWidget* hit(int x, int y);

    // Left-button input; the widget that got the press gets the drags and the
    // release, wherever the pointer goes.
    virtual void mouseDown(int x, int y);
    virtual void mouseDrag(int x, int y);
    virtual void mouseUp(int x, int y);

    // Whether Tab stops at this widget.
    virtual bool takesFocus() const { return false; }
    // What the focus ring goes around.
    virtual GlowRect focusRect() const { return rect_; }
    // A key while the widget has the focus; false when it does nothing with it.
    virtual bool keyDown(GlowKey key);

    // The window showing this widget, or null when it is not in one.
    GlowWidgetHost* host() const;

  protected:
    void requestRepaint() const;
    void requestRelayout() const;

  private:
    friend class GlowQuickPanelWidget;
    friend class GlowWidgetRoot;
    GlowWidget* parent_ = nullptr;
    GlowWidgetHost* host_ = nullptr; // set on the root only
    GlowRect rect_;
};

// A widget with a label that acts when released over itself after a press
// on it; it looks pressed while the pointer is held over it.
class GlowClickWidget : public GlowWidget {
  public:
    const std::string& label() const { return label_; }
    bool isPressed() const { return pressed_ && inside_; }

    void mouseDown(int x, int y) override;
    void mouseDrag(int x, int y) override;
    void mouseUp(int x, int y) override;
    bool takesFocus() const override { return true; }

  protected:
    explicit GlowClickWidget(const char* label) : label_(label) {}
    // Last thing mouseUp does, so it may send.
    virtual void clicked() = 0;

    std::string label_;

  private:
    bool pressed_ = false;
    bool inside_ = false;
};

} // namespace glow
