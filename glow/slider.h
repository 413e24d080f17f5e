#pragma once
#include <string>

#include "glow/messages.h"
#include "glow/receiver.h"
#include "glow/widget.h"

namespace glow {

// Mapping between a thumb position t in [0, 1] along the track and a value.
// Logarithmic: value = minimum * (maximum / minimum)^t, which needs
// minimum and maximum of the same sign and non-zero. Linear: minimum + t * range.
enum class GlowSliderMapping { linear, logarithmic };

// Value at position t (clamped to [0, 1]); exactly minimum at 0 and maximum at 1.
double sliderValueAt(double minimum, double maximum, GlowSliderMapping mapping, double t);
// Position of value v (clamped to the range), in [0, 1].
double sliderPositionOf(double minimum, double maximum, GlowSliderMapping mapping, double v);

// A horizontal slider with a text label beside the track (the label template
// formatted with the current value), tick marks under the track and the
// minimum and maximum (end-label template) under its two ends. Dragging the
// thumb sends a message at every move and one more on release. The value
// follows the pointer only once it has moved along the track: a press and
// release on the thumb in place keeps the value to the bit (the thumb's
// pixel is a rounding of it), and its release message carries it unchanged.
// With the focus, Left and Right move the thumb to the next of a hundred
// even steps of the track, Page Down and Page Up to the next of ten, Home and
// End to its ends; each key sends one message, as a drag's move does.
class GlowLabeledSliderWidget : public GlowWidget {
  public:
    // Option values for the factory, read as `GlowLabeledSliderWidget::logarithmic`.
    static constexpr GlowSliderMapping linear = GlowSliderMapping::linear;
    static constexpr GlowSliderMapping logarithmic = GlowSliderMapping::logarithmic;

    // numTicks: 0 none, 1 one at the middle, n >= 2 evenly from end to end.
    GlowLabeledSliderWidget(double minimum, double maximum, double initial,
                            GlowSliderMapping mapping, int numTicks, const char* endLabelTemplate,
                            const char* labelTemplate,
                            TReceiver<const GlowSliderMessage&>* receiver);

    double value() const { return value_; }
    // Moves the thumb without sending a message; clamped to the range.
    void setValue(double v);
    // Moves the thumb and sends the message, as a drag to that value would:
    // input that comes from elsewhere than the pointer (a replay).
    void deliver(double v);
    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }
    GlowSliderMapping mapping() const { return mapping_; }
    int numTicks() const { return numTicks_; }
    const std::string& labelTemplate() const { return labelTemplate_; }
    const std::string& endLabelTemplate() const { return endLabelTemplate_; }
    TReceiver<const GlowSliderMessage&>* receiver() const { return sender_.receiver(); }
    // Thumb position of the current value, in [0, 1].
    double position() const;

    std::string labelText() const;        // label template with the value
    std::string minimumLabelText() const; // end-label template with the minimum
    std::string maximumLabelText() const; // end-label template with the maximum

    // Geometry after place(): the span the thumb centre runs along
    // (x = left end at t = 0, right() = right end at t = 1) and the thumb.
    GlowRect trackRect() const { return track_; }
    GlowRect thumbRect() const;
    bool isDragging() const { return dragging_; }

    // Width the label needs: the widest of its lines at either end of the
    // range and at the start, so that the track does not move with the value.
    int labelColumnWidth(const GlowTextMetrics& metrics) const;
    // The panel lines up the tracks of the sliders it stacks by giving them
    // all the widest label column among them.
    void setAlignedLabelWidth(int width) { alignedLabelWidth_ = width; }

    GlowSize measure(const GlowTextMetrics& metrics) const override;
    void place(const GlowRect& r, const GlowTextMetrics& metrics) override;
    void paint(GlowPainter& painter) const override;
    GlowWidget* hit(int x, int y) override;
    void mouseDown(int x, int y) override;
    void mouseDrag(int x, int y) override;
    void mouseUp(int x, int y) override;
    bool takesFocus() const override { return true; }
    bool keyDown(GlowKey key) override;

    // Steps of the track for the arrow keys and for Page Up and Page Down.
    static constexpr int smallSteps = 100;
    static constexpr int pageSteps = 10;

  private:
    int labelColumn(const GlowTextMetrics& metrics) const;
    // Follows the pointer at x (less the grab offset) once it has left the
    // x where it was pressed.
    void follow(int x);
    void trackTo(int x);
    void send();

    double minimum_, maximum_, value_;
    GlowSliderMapping mapping_;
    int numTicks_;
    std::string endLabelTemplate_, labelTemplate_;
    TSender<const GlowSliderMessage&> sender_;
    GlowRect track_;
    int thumbWidth_ = 0; // pixels, at the scale of the last place()
    int alignedLabelWidth_ = 0;
    int grabOffset_ = 0; // pointer x minus thumb centre when the drag began
    int pressX_ = 0;     // pointer x at the press
    bool dragging_ = false;
    bool following_ = false; // the value tracks the pointer (it has moved)
};

} // namespace glow
