#pragma once
#include <memory>
#include <string>
#include <vector>

#include "glow/checkbox.h"
#include "glow/label.h"
#include "glow/popup.h"
#include "glow/pushbutton.h"
#include "glow/slider.h"
#include "glow/widget.h"

namespace glow {

// A panel stacks the widgets it owns from top to bottom, in the order they
// were added. An etched panel draws a grooved frame with its title on it.
class GlowQuickPanelWidget : public GlowWidget {
  public:
    enum Style { plainStyle, etchedStyle };

    // Spacing, in pixels at scale 1.
    static constexpr int spacing = 6;      // between stacked widgets
    static constexpr int framePadding = 8; // inside an etched frame
    static constexpr int titleIndent = 8;  // title from the frame's left end

    GlowQuickPanelWidget(Style style, const char* title);

    // Factories: the panel owns what they return.
    GlowLabelWidget* addLabel(const char* text);
    GlowLabeledSliderWidget* addSlider(double minimum, double maximum, double initial,
                                       GlowSliderMapping mapping, int numTicks,
                                       const char* endLabelTemplate, const char* labelTemplate,
                                       TReceiver<const GlowSliderMessage&>* receiver);
    GlowCheckBoxWidget* addCheckBox(const char* label, GlowCheckBoxWidget::State initial,
                                    TReceiver<const GlowCheckBoxMessage&>* receiver);
    GlowPushButtonWidget* addPushButton(const char* label,
                                        TReceiver<const GlowPushButtonMessage&>* receiver);
    GlowLabeledPopupMenuWidget* addPopupMenu(const char* label,
                                             TReceiver<const GlowPopupMenuMessage&>* receiver);
    GlowQuickPanelWidget* addPanel(Style style, const char* title);

    Style style() const { return style_; }
    const std::string& title() const { return title_; }
    // What the panel holds, top to bottom.
    const std::vector<std::unique_ptr<GlowWidget>>& children() const { return children_; }

    GlowSize measure(const GlowTextMetrics& metrics) const override;
    // Children keep their preferred size, left-aligned; sub-panels take the
    // full inner width so that frames line up.
    void place(const GlowRect& r, const GlowTextMetrics& metrics) override;
    void paint(GlowPainter& painter) const override;
    GlowWidget* hit(int x, int y) override;

  private:
    template <class W> W* adopt(std::unique_ptr<W> w);
    // Gives the sliders stacked here one label column, so their tracks line up.
    void alignSliders(const GlowTextMetrics& metrics) const;
    // Offsets of the content from the panel's edges.
    int insetLeft(const GlowTextMetrics& metrics) const;
    int insetTop(const GlowTextMetrics& metrics) const;
    int insetBottom(const GlowTextMetrics& metrics) const;

    Style style_;
    std::string title_;
    std::vector<std::unique_ptr<GlowWidget>> children_;
};

// The top panel of a window: stacks like a plain panel with a margin around
// its content, packs itself, and routes left-button input and keys to its
// widgets. Tab and Shift+Tab move the keyboard focus through the widgets that
// take it, in their order in the tree (top to bottom), round from the last
// to the first; the other keys go to the focused widget. Pressing a widget
// that takes the focus gives it the focus. The ring around the focused
// widget shows once the keyboard is used, and hides at a press.
class GlowWidgetRoot : public GlowQuickPanelWidget {
  public:
    static constexpr int margin = 10; // pixels at scale 1

    explicit GlowWidgetRoot(GlowWidgetHost* host = nullptr);

    // Lays everything out from the origin; returns the size the window needs.
    GlowSize pack(const GlowTextMetrics& metrics);

    GlowSize measure(const GlowTextMetrics& metrics) const override;
    void place(const GlowRect& r, const GlowTextMetrics& metrics) override;

    // Pointer input in window coordinates. Other buttons than the left are ignored.
    void pointerDown(int button, int x, int y);
    void pointerDrag(int x, int y);
    void pointerUp(int button, int x, int y);
    // The widget that got the press no longer gets the drags and the release
    // (a popup's menu took the pointer over).
    void releasePointer() { captured_ = nullptr; }

    // A key for the window; false when nothing took it.
    bool keyPressed(GlowKey key);
    GlowWidget* focused() const { return focused_; }
    bool focusVisible() const { return focusVisible_; }
    void paint(GlowPainter& painter) const override;

    static constexpr int leftButton = 0;
    // The focus ring's gap from what it goes around, in pixels at scale 1
    // (its line is the painter's).
    static constexpr int focusGap = 2;

  private:
    // The widgets that take the focus, in Tab order.
    std::vector<GlowWidget*> focusOrder() const;
    void moveFocus(int direction);

    GlowWidget* captured_ = nullptr;
    GlowWidget* focused_ = nullptr;
    bool focusVisible_ = false;
};

} // namespace glow
