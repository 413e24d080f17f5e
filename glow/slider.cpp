/*
 * Maps a value in a range to a thumb position from 0 to 1 and back, linearly or logarithmically,
 * and lets pointer and keys move it. place() fixes the track rectangle, from which painting, hit
 * testing and dragging derive their pixels, so it must come first. A press, its drags and its
 * release share dragging_, following_ and grabOffset_, and each of them sends the value unless the
 * press merely grabbed the thumb. Keys step the position instead and go through deliver().
 */
#include "glow/slider.h"

#include "glow/input_tap.h"

#include <algorithm>
#include <cmath>

#include "glow/painter.h"
#include "glow/text.h"

namespace glow {

namespace {

// Pixel sizes of the slider's parts at scale 1.
constexpr int trackLength = 160; // span of the thumb centre, t = 0 to 1
constexpr int thumbWidth = 10;
constexpr int thumbHeight = 18;
constexpr int grooveHeight = 4;
constexpr int tickLength = 4;
constexpr int tickGap = 2;   // between thumb row and ticks
constexpr int labelGap = 10; // between label column and track
constexpr int gripInset = 4; // ends of the thumb's grip line from its edges

// The minimum may be the larger end, for a slider that falls from left to right; std::clamp needs
// its bounds in order, so they are sorted first.
double clampToRange(double minimum, double maximum, double v) {
    double lo = std::min(minimum, maximum), hi = std::max(minimum, maximum);
    return std::clamp(v, lo, hi);
}

} // namespace

double sliderValueAt(double minimum, double maximum, GlowSliderMapping mapping, double t) {
    // Written as a negation so that a NaN position also gives the minimum. Both ends are returned
    // as they are, free of rounding from pow.
    if (!(t > 0.0))
        return minimum;
    if (t >= 1.0)
        return maximum;
    double v = mapping == GlowSliderMapping::logarithmic ? minimum * std::pow(maximum / minimum, t)
                                                         : minimum + (maximum - minimum) * t;
    // Rounding can carry a result near an end slightly past it.
    return clampToRange(minimum, maximum, v);
}

double sliderPositionOf(double minimum, double maximum, GlowSliderMapping mapping, double v) {
    v = clampToRange(minimum, maximum, v);
    // Equal ends would divide by zero below, so such a range sits at position 0.
    if (v == minimum || minimum == maximum)
        return 0.0;
    if (v == maximum)
        return 1.0;
    double t = mapping == GlowSliderMapping::logarithmic
                   ? std::log(v / minimum) / std::log(maximum / minimum)
                   : (v - minimum) / (maximum - minimum);
    return std::clamp(t, 0.0, 1.0);
}

GlowLabeledSliderWidget::GlowLabeledSliderWidget(double minimum, double maximum, double initial,
                                                 GlowSliderMapping mapping, int numTicks,
                                                 const char* endLabelTemplate,
                                                 const char* labelTemplate,
                                                 TReceiver<const GlowSliderMessage&>* receiver)
    : minimum_(minimum), maximum_(maximum), value_(clampToRange(minimum, maximum, initial)),
      mapping_(mapping), numTicks_(numTicks), endLabelTemplate_(endLabelTemplate),
      labelTemplate_(labelTemplate), sender_(receiver) {}

void GlowLabeledSliderWidget::setValue(double v) {
    value_ = clampToRange(minimum_, maximum_, v);
    requestRepaint();
}

double GlowLabeledSliderWidget::position() const {
    return sliderPositionOf(minimum_, maximum_, mapping_, value_);
}

std::string GlowLabeledSliderWidget::labelText() const {
    return formatValue(labelTemplate_.c_str(), value_);
}
std::string GlowLabeledSliderWidget::minimumLabelText() const {
    return formatValue(endLabelTemplate_.c_str(), minimum_);
}
std::string GlowLabeledSliderWidget::maximumLabelText() const {
    return formatValue(endLabelTemplate_.c_str(), maximum_);
}

// Measures the label at both ends as well as at the current value, since the column is set at
// layout and a moving thumb asks for no new layout.
int GlowLabeledSliderWidget::labelColumnWidth(const GlowTextMetrics& metrics) const {
    int w = 0;
    for (double v : {minimum_, maximum_, value_}) {
        for (const std::string& line : splitLines(formatValue(labelTemplate_.c_str(), v)))
            w = std::max(w, metrics.textWidth(line));
    }
    return w;
}

// The aligned width can only widen the column: with 40 of its own and 55 aligned, the slider uses
// 55.
int GlowLabeledSliderWidget::labelColumn(const GlowTextMetrics& metrics) const {
    return std::max(labelColumnWidth(metrics), alignedLabelWidth_);
}

GlowSize GlowLabeledSliderWidget::measure(const GlowTextMetrics& metrics) const {
    int labelLines = static_cast<int>(splitLines(labelText()).size());
    int ends = metrics.textWidth(minimumLabelText()) + metrics.textWidth(maximumLabelText());
    // The thumb's centre runs the whole track, so half a thumb sticks out at each end: 160 + 10 =
    // 170 pixels at scale 1, or more when the two end labels and a gap need it.
    int trackArea =
        std::max(metrics.px(trackLength) + metrics.px(thumbWidth), ends + metrics.px(labelGap));
    int width = labelColumn(metrics) + metrics.px(labelGap) + trackArea;
    int height = std::max(labelLines * metrics.lineHeight(),
                          metrics.px(thumbHeight) + metrics.px(tickGap) + metrics.px(tickLength) +
                              metrics.lineHeight());
    return {width, height};
}

void GlowLabeledSliderWidget::place(const GlowRect& r, const GlowTextMetrics& metrics) {
    GlowWidget::place(r, metrics);
    thumbWidth_ = metrics.px(thumbWidth);
    // track_ spans the path of the thumb's centre, not the groove's full length; hence the half
    // thumb added on the left.
    track_ = {r.x + labelColumn(metrics) + metrics.px(labelGap) + thumbWidth_ / 2, r.y,
              metrics.px(trackLength), metrics.px(thumbHeight)};
}

GlowRect GlowLabeledSliderWidget::thumbRect() const {
    int centre = track_.x + static_cast<int>(std::lround(position() * track_.width));
    return {centre - thumbWidth_ / 2, track_.y, thumbWidth_, track_.height};
}

GlowWidget* GlowLabeledSliderWidget::hit(int x, int y) {
    // Widened by half a thumb on both sides, so the thumb can still be grabbed at the ends. Ticks
    // and labels lie outside.
    GlowRect grab{track_.x - thumbWidth_ / 2, track_.y, track_.width + thumbWidth_, track_.height};
    return grab.contains(x, y) ? this : nullptr;
}

void GlowLabeledSliderWidget::trackTo(int x) {
    // May fall outside 0 to 1 when the pointer is beyond the track; sliderValueAt() turns that
    // into an end value. On a track of 160, 40 pixels in gives 0.25.
    double t = static_cast<double>(x - track_.x) / track_.width;
    const double value = sliderValueAt(minimum_, maximum_, mapping_, t);
    // Past the track's ends the value stays; the picture too.
    if (value == value_)
        return;
    value_ = value;
    requestRepaint();
}

// Must be the last thing a caller does: the receiver may destroy the slider in its handler.
void GlowLabeledSliderWidget::send() {
    if (GlowInputTap* tap = inputTap())
        tap->sliderMessage({this, value_});
    sender_.send({this, value_});
}

void GlowLabeledSliderWidget::deliver(double v) {
    setValue(v);
    send();
}

namespace {

// The next of `steps` even positions from t in `direction` (+1 or -1),
// within [0, 1]. A value's position comes back from a logarithm a few ulps
// off the step it was set to; within `onStep` it counts as on it.
double stepFrom(double t, int steps, int direction) {
    // With 10 steps, a position of 0.29999999999 scales to 2.9999999999. The tolerance makes that
    // count as step 3, so going up gives 0.4; without it the result would be 0.3 and the key would
    // seem dead. From 0.33, up gives 0.4 and down gives 0.3.
    constexpr double onStep = 1e-9;
    const double scaled = t * steps;
    const double next =
        direction > 0 ? std::floor(scaled + onStep) + 1.0 : std::ceil(scaled - onStep) - 1.0;
    return std::clamp(next / steps, 0.0, 1.0);
}

} // namespace

bool GlowLabeledSliderWidget::keyDown(GlowKey key) {
    // During a drag the pointer owns the value, so keys are left untaken.
    if (dragging_)
        return false;
    double t = 0.0;
    switch (key) {
    case GlowKey::left:
        t = stepFrom(position(), smallSteps, -1);
        break;
    case GlowKey::right:
        t = stepFrom(position(), smallSteps, 1);
        break;
    case GlowKey::pageDown:
        t = stepFrom(position(), pageSteps, -1);
        break;
    case GlowKey::pageUp:
        t = stepFrom(position(), pageSteps, 1);
        break;
    case GlowKey::home:
        t = 0.0;
        break;
    case GlowKey::end:
        t = 1.0;
        break;
    default:
        return false;
    }
    // Sends even when the value was already at that end.
    deliver(sliderValueAt(minimum_, maximum_, mapping_, t));
    return true;
}

// Pressing the thumb grabs it where it was pressed, value untouched;
// pressing elsewhere on the track moves its centre under the pointer first.
void GlowLabeledSliderWidget::mouseDown(int x, int y) {
    GlowRect thumb = thumbRect();
    dragging_ = true;
    pressX_ = x;
    if (thumb.contains(x, y)) {
        // Keeps the thumb from jumping: pressed at 103 with its centre at 100, the offset is 3,
        // and a drag to 120 puts the centre at 117.
        grabOffset_ = x - (thumb.x + thumbWidth_ / 2);
        following_ = false;
        requestRepaint();
        return;
    }
    grabOffset_ = 0;
    following_ = true;
    trackTo(x);
    send();
}

// Until the pointer leaves the press's x the value stays what it was, not
// what the thumb's rounded pixel would map back to.
void GlowLabeledSliderWidget::follow(int x) {
    // Stays set once the pointer has moved, so coming back to the press's x moves the thumb back
    // too.
    following_ = following_ || x != pressX_;
    if (following_)
        trackTo(x - grabOffset_);
}

void GlowLabeledSliderWidget::mouseDrag(int x, int) {
    if (!dragging_)
        return;
    follow(x);
    send();
}

void GlowLabeledSliderWidget::mouseUp(int x, int) {
    if (!dragging_)
        return;
    dragging_ = false;
    follow(x);
    // Needed even when the value did not change, as the thumb loses its pressed colour.
    requestRepaint();
    send();
}

void GlowLabeledSliderWidget::paint(GlowPainter& painter) const {
    const GlowTextMetrics& m = painter.metrics();
    const GlowRect& r = rect();

    // Label column, centred vertically on the widget.
    std::vector<std::string> lines = splitLines(labelText());
    // Centres the lines as a block: two lines of 15 pixels in a height of 40 start 5 below the
    // top.
    int top = r.y + (r.height - static_cast<int>(lines.size()) * m.lineHeight()) / 2;
    for (const std::string& line : lines) {
        painter.text(r.x, top, line, colours::text);
        top += m.lineHeight();
    }

    // Sunken groove the thumb runs in.
    const int groove = m.px(grooveHeight);
    int grooveTop = track_.y + (track_.height - groove) / 2;
    painter.bevel({track_.x - thumbWidth_ / 2, grooveTop, track_.width + thumbWidth_, groove},
                  false);

    int tickTop = track_.bottom() + m.px(tickGap);
    for (int i = 0; i < numTicks_; ++i) {
        // A single tick goes to the middle, which also avoids dividing by zero. Five ticks on a
        // track of 160 stand at 0, 40, 80, 120 and 160.
        double t = numTicks_ == 1 ? 0.5 : static_cast<double>(i) / (numTicks_ - 1);
        int x = track_.x + static_cast<int>(std::lround(t * track_.width));
        painter.vline(x, tickTop, tickTop + m.px(tickLength), colours::darkShadow);
    }

    int endTop = tickTop + m.px(tickLength);
    std::string lo = minimumLabelText(), hi = maximumLabelText();
    int areaLeft = track_.x - thumbWidth_ / 2;
    // The right label ends at the widget's edge rather than the track's, which leaves room when
    // the end labels are wider than the track.
    int areaRight = r.right();
    painter.text(areaLeft, endTop, lo, colours::text);
    painter.text(areaRight - m.textWidth(hi), endTop, hi, colours::text);

    GlowRect thumb = thumbRect();
    painter.fillRect(thumb, dragging_ ? colours::faceDark : colours::thumb);
    painter.bevel(thumb, true);
    painter.vline(thumb.x + thumbWidth_ / 2, thumb.y + m.px(gripInset),
                  thumb.bottom() - m.px(gripInset), colours::highlight);
}

} // namespace glow
