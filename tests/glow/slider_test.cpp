/*
 * Checks a slider's value-to-position mapping first as plain functions, then through a real widget
 * driven by pointer events. The mapping tests call sliderValueAt and sliderPositionOf directly
 * with a range and a mapping kind. The drag tests share a fixture that packs one logarithmic
 * slider into a root, sends presses, drags and releases to that root, and reads the results from a
 * recorder registered as the slider's receiver.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fixed_metrics.h"
#include "glow/panel.h"

using glow::GlowSliderMapping;
using glow::sliderPositionOf;
using glow::sliderValueAt;

namespace {

struct MappingCase {
    double minimum, maximum;
    GlowSliderMapping mapping;
    double t, value;
};

// Ends map exactly both ways; the middle of a logarithmic track is the
// geometric mean, of a linear one the arithmetic mean.
TEST(SliderMapping, ValueAndPositionBothWays) {
    // Kept as floats so that widening to double gives the same inexact number in both the range
    // and the expected value; the literal 0.1 would be a different double.
    const float tenth = 0.1f, damping = 0.00001f;
    const std::vector<MappingCase> cases = {
        {1, 10, GlowSliderMapping::logarithmic, 0.0, 1},
        {1, 10, GlowSliderMapping::logarithmic, 1.0, 10},
        {tenth, 10, GlowSliderMapping::logarithmic, 0.0, tenth},
        {tenth, 10, GlowSliderMapping::logarithmic, 1.0, 10},
        {tenth, 10, GlowSliderMapping::logarithmic, 0.5, std::sqrt(double(tenth) * 10)},
        {0.01f, 1.0, GlowSliderMapping::logarithmic, 0.5, std::sqrt(double(0.01f) * 1.0)},
        {damping, 0.2f, GlowSliderMapping::logarithmic, 1.0, 0.2f},
        {0, 100, GlowSliderMapping::linear, 0.0, 0},
        {0, 100, GlowSliderMapping::linear, 0.25, 25},
        {0, 100, GlowSliderMapping::linear, 1.0, 100},
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " t=" << c.t);
        EXPECT_DOUBLE_EQ(sliderValueAt(c.minimum, c.maximum, c.mapping, c.t), c.value);
        // The inverse gets an absolute tolerance because t can be 0, where a relative one would
        // allow no rounding error.
        EXPECT_NEAR(sliderPositionOf(c.minimum, c.maximum, c.mapping, c.value), c.t, 1e-12);
    }
}

TEST(SliderMapping, ClampsOutsideTheRange) {
    EXPECT_EQ(sliderValueAt(0.1, 10, GlowSliderMapping::logarithmic, -0.5), 0.1);
    EXPECT_EQ(sliderValueAt(0.1, 10, GlowSliderMapping::logarithmic, 1.5), 10);
    // Zero and negative values have no finite logarithm, so these two expect the left end rather
    // than an infinity or NaN.
    EXPECT_EQ(sliderPositionOf(0.1, 10, GlowSliderMapping::logarithmic, 0.0), 0.0);
    EXPECT_EQ(sliderPositionOf(0.1, 10, GlowSliderMapping::logarithmic, -3.0), 0.0);
    EXPECT_EQ(sliderPositionOf(0.1, 10, GlowSliderMapping::logarithmic, 1e9), 1.0);
    // Every value along a logarithmic track stays inside the range.
    for (int i = 0; i <= 1000; ++i) {
        double v = sliderValueAt(0.1f, 10, GlowSliderMapping::logarithmic, i / 1000.0);
        EXPECT_GE(v, double(0.1f));
        EXPECT_LE(v, 10.0);
    }
}

// Keeps every message in arrival order, so a test can check how many were sent as well as their
// values.
struct Recorder : glow::TReceiver<const glow::GlowSliderMessage&> {
    std::vector<double> values;
    glow::GlowLabeledSliderWidget* from = nullptr;
    void onMessage(const glow::GlowSliderMessage& m) override {
        values.push_back(m.value);
        from = m.widget;
    }
};

class SliderDrag : public testing::Test {
  protected:
    void SetUp() override {
        slider = root.addSlider(0.1, 10, 1, glow::GlowLabeledSliderWidget::logarithmic, 1, "%.2f",
                                "Zoom:\n%.0f", &recorder);
        // Packing comes before the rectangles are read, since layout is what places the track.
        root.pack(metrics);
        track = slider->trackRect();
        // Halfway down the track, so presses at this height land on the slider.
        y = track.y + track.height / 2;
    }
    FixedMetrics metrics;
    glow::GlowWidgetRoot root;
    Recorder recorder;
    glow::GlowLabeledSliderWidget* slider = nullptr;
    glow::GlowRect track;
    int y = 0;
};

// The initial value 1 sits at the middle of the 0.1..10 track.
TEST_F(SliderDrag, StartsAtItsValueWithoutMessage) {
    EXPECT_EQ(slider->value(), 1.0);
    EXPECT_NEAR(slider->position(), 0.5, 1e-15);
    glow::GlowRect thumb = slider->thumbRect();
    EXPECT_EQ(thumb.x + thumb.width / 2, track.x + track.width / 2);
    EXPECT_TRUE(recorder.values.empty());
}

// Press at the left end, drag right and beyond the track (tracking goes on
// outside it), release: a message per move plus one on release.
TEST_F(SliderDrag, DragSendsEveryMoveAndRelease) {
    root.pointerDown(0, track.x, y);
    // The track is 160 pixels wide, so 40 pixels is t = 0.25 and the value is 0.1 * 100^0.25,
    // about 0.316.
    root.pointerDrag(track.x + 40, y);
    // Only x matters during a drag: 80 pixels is t = 0.5, giving 1.0 despite the 50-pixel vertical
    // offset.
    root.pointerDrag(track.x + 80, y + 50);
    root.pointerDrag(track.right(), y);
    root.pointerDrag(track.right() + 300, y - 200);
    root.pointerUp(0, track.right() + 300, y - 200);
    // One message from the press, which lands away from the centred thumb, four from the drags and
    // one from the release.
    ASSERT_EQ(recorder.values.size(), 6u);
    EXPECT_EQ(recorder.from, slider);
    EXPECT_EQ(recorder.values[0], 0.1);
    EXPECT_DOUBLE_EQ(recorder.values[1], 0.1 * std::pow(100.0, 0.25));
    EXPECT_DOUBLE_EQ(recorder.values[2], 1.0);
    EXPECT_EQ(recorder.values[3], 10.0);
    EXPECT_EQ(recorder.values[4], 10.0);
    EXPECT_EQ(recorder.values[5], 10.0);
    EXPECT_EQ(slider->value(), 10.0);
    EXPECT_EQ(slider->labelText(), "Zoom:\n10");
    EXPECT_FALSE(slider->isDragging());
}

// Grabbing the thumb off-centre does not make it jump.
TEST_F(SliderDrag, GrabbingTheThumbKeepsItsOffset) {
    glow::GlowRect thumb = slider->thumbRect();
    root.pointerDown(0, thumb.x + 1, y);
    EXPECT_TRUE(recorder.values.empty());
    // Dragging to the very point of the press still sends a message, and its value shows that the
    // grab offset was subtracted.
    root.pointerDrag(thumb.x + 1, y);
    ASSERT_EQ(recorder.values.size(), 1u);
    EXPECT_DOUBLE_EQ(recorder.values[0], 1.0);
}

TEST_F(SliderDrag, SetValueClampsAndSendsNothing) {
    slider->setValue(50);
    EXPECT_EQ(slider->value(), 10.0);
    slider->setValue(0);
    EXPECT_EQ(slider->value(), 0.1);
    EXPECT_TRUE(recorder.values.empty());
    // The end labels use the "%.2f" template, separate from the "%.0f" one in the main label.
    EXPECT_EQ(slider->minimumLabelText(), "0.10");
    EXPECT_EQ(slider->maximumLabelText(), "10.00");
}

} // namespace
