#pragma once
// A fixed-size top-level window holding a stack of widgets. It is created
// hidden: add widgets, pack, then show. Once shown and packed, the window's
// size hints say the packed size (minimum and maximum alike), and the window
// takes that size back whenever it is resized to another.
//
// A widget's change is painted at most minRepaintInterval after the last
// paint: a dragged slider changes with every motion the mouse sends, far more
// often than a screen shows pictures, and each paint of the palette is a
// whole picture put into its window, time taken from the window that paints
// all the time. A change sooner is painted when the interval is up (a GLUT
// timer); exposes are painted at once.

#include <chrono>

#include "glow/panel.h"
#include "glow/window.h"

namespace glow {

class GlowQuickPaletteWindow : public GlowWindow, private GlowWidgetHost {
  public:
    explicit GlowQuickPaletteWindow(const char* title = "", int x = -1, int y = -1);
    ~GlowQuickPaletteWindow() override;

    const GlowWidgetRoot& widgetRoot() const { return root_; }

    // Factories adding to the root panel; see GlowQuickPanelWidget.
    GlowLabelWidget* addLabel(const char* text) { return root_.addLabel(text); }
    GlowLabeledSliderWidget* addSlider(double minimum, double maximum, double initial,
                                       GlowSliderMapping mapping, int numTicks,
                                       const char* endLabelTemplate, const char* labelTemplate,
                                       TReceiver<const GlowSliderMessage&>* receiver) {
        return root_.addSlider(minimum, maximum, initial, mapping, numTicks, endLabelTemplate,
                               labelTemplate, receiver);
    }
    GlowCheckBoxWidget* addCheckBox(const char* label, GlowCheckBoxWidget::State initial,
                                    TReceiver<const GlowCheckBoxMessage&>* receiver) {
        return root_.addCheckBox(label, initial, receiver);
    }
    GlowPushButtonWidget* addPushButton(const char* label,
                                        TReceiver<const GlowPushButtonMessage&>* receiver) {
        return root_.addPushButton(label, receiver);
    }
    GlowLabeledPopupMenuWidget* addPopupMenu(const char* label,
                                             TReceiver<const GlowPopupMenuMessage&>* receiver) {
        return root_.addPopupMenu(label, receiver);
    }
    GlowQuickPanelWidget* addPanel(GlowQuickPanelWidget::Style style, const char* title) {
        return root_.addPanel(style, title);
    }

    // Lays out every widget and resizes the window to fit them; returns the
    // size (the window takes it at its next reshape).
    GlowSize pack();

    // A 60 Hz screen's picture interval.
    static constexpr std::chrono::milliseconds minRepaintInterval{16};

  protected:
    void onBeginPaint() override;
    void onReshape(int width, int height) override;
    void onMouseDown(int button, int x, int y, int modifiers) override;
    void onMouseUp(int button, int x, int y, int modifiers) override;
    void onMouseDrag(int x, int y) override;
    void onKeyboard(unsigned char key, int x, int y, int modifiers) override;
    void onSpecialKey(int key, int x, int y, int modifiers) override;

  private:
    void requestRepaint() override;
    void requestRelayout() override;
    void openPopupMenu(GlowLabeledPopupMenuWidget& popup) override;
    void key(GlowKey key);
    // Size hints at the packed size, unless they already say it.
    void fixSize();
    static void repaintDue(int windowNumber);

    GlowWidgetRoot root_;
    bool packed_ = false;
    GlowSize packedSize_;
    GlowSize hintedSize_; // what the size hints say, {0, 0} before any
    bool relayoutPending_ = false;
    bool repaintScheduled_ = false;
    std::chrono::steady_clock::time_point lastPaint_{};
};

} // namespace glow
