// Keys in a window's widget tree: the focus order, what each widget does with
// the keys it takes, and that the keys send the messages the mouse sends.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixed_metrics.h"
#include "glow/panel.h"

namespace {

using glow::GlowKey;

struct Log : glow::TReceiver<const glow::GlowSliderMessage&>,
             glow::TReceiver<const glow::GlowCheckBoxMessage&>,
             glow::TReceiver<const glow::GlowPushButtonMessage&> {
    std::vector<std::string> lines;
    std::vector<double> values;
    void onMessage(const glow::GlowSliderMessage& m) override { values.push_back(m.value); }
    void onMessage(const glow::GlowCheckBoxMessage& m) override {
        lines.push_back("box " + std::to_string(m.state));
    }
    void onMessage(const glow::GlowPushButtonMessage&) override { lines.push_back("button"); }
};

struct Host : glow::GlowWidgetHost {
    int repaints = 0;
    std::vector<glow::GlowLabeledPopupMenuWidget*> opened;
    void requestRepaint() override { ++repaints; }
    void openPopupMenu(glow::GlowLabeledPopupMenuWidget& popup) override {
        opened.push_back(&popup);
    }
};

// A palette's shape: a label, a slider, a framed panel holding a box and a
// slider, a button and a popup.
class Keys : public testing::Test {
  protected:
    void SetUp() override {
        root.addLabel("title");
        slider = root.addSlider(0.1, 10, 1, glow::GlowLabeledSliderWidget::logarithmic, 1, "%.2f",
                                "Zoom:\n%.2f", &log);
        glow::GlowQuickPanelWidget* panel =
            root.addPanel(glow::GlowQuickPanelWidget::etchedStyle, "Ball");
        box = panel->addCheckBox("NegativeX", glow::GlowCheckBoxWidget::off, &log);
        linear = panel->addSlider(0, 100, 25, glow::GlowLabeledSliderWidget::linear, 5, "%.0f",
                                  "X\n%.0f", &log);
        button = root.addPushButton("Load Texture", &log);
        popup = root.addPopupMenu("Texture :", nullptr);
        root.pack(metrics);
    }
    void press(std::initializer_list<GlowKey> keys) {
        for (GlowKey k : keys)
            root.keyPressed(k);
    }
    FixedMetrics metrics;
    Host host;
    glow::GlowWidgetRoot root{&host};
    Log log;
    glow::GlowLabeledSliderWidget* slider = nullptr;
    glow::GlowCheckBoxWidget* box = nullptr;
    glow::GlowLabeledSliderWidget* linear = nullptr;
    glow::GlowPushButtonWidget* button = nullptr;
    glow::GlowLabeledPopupMenuWidget* popup = nullptr;
};

// Tab goes through the widgets that take input, into and out of the panel,
// and round; Shift+Tab goes back. The label and the panel are passed over.
TEST_F(Keys, TabAndShiftTabGoRoundInTreeOrder) {
    EXPECT_EQ(root.focused(), nullptr);
    const std::vector<glow::GlowWidget*> order{slider, box, linear, button, popup, slider};
    for (glow::GlowWidget* expected : order) {
        root.keyPressed(GlowKey::tab);
        EXPECT_EQ(root.focused(), expected);
    }
    press({GlowKey::backTab, GlowKey::backTab});
    EXPECT_EQ(root.focused(), button);
    EXPECT_TRUE(root.focusVisible());

    glow::GlowWidgetRoot fresh{&host};
    fresh.addPushButton("a", nullptr);
    fresh.addPushButton("b", nullptr);
    fresh.keyPressed(GlowKey::backTab);
    EXPECT_EQ(fresh.focused(), fresh.children().back().get()) << "Shift+Tab from none: the last";
}

// Without a focus no key acts; a press on a widget gives it the focus with
// the ring hidden, and the next key both acts and shows the ring.
TEST_F(Keys, PressGivesFocusAndKeysShowTheRing) {
    EXPECT_FALSE(root.keyPressed(GlowKey::space));
    const glow::GlowRect r = box->rect();
    root.pointerDown(0, r.x + 2, r.y + 2);
    root.pointerUp(0, r.x + 2, r.y + 2);
    EXPECT_EQ(root.focused(), box);
    EXPECT_FALSE(root.focusVisible());
    EXPECT_TRUE(root.keyPressed(GlowKey::space));
    EXPECT_TRUE(root.focusVisible());
    EXPECT_EQ(log.lines, (std::vector<std::string>{"box 1", "box 0"}));
}

// Each key moves the thumb to the next of 100 (arrows) or 10 (pages) even
// steps of the track, or to an end, and sends one message; 0.1 x 100^t.
TEST_F(Keys, SliderStepsAlongTheTrack) {
    struct Case {
        GlowKey key;
        double t; // the position expected after the key
    };
    const std::vector<Case> cases{
        {GlowKey::right, 0.51}, {GlowKey::right, 0.52}, {GlowKey::pageUp, 0.6},
        {GlowKey::pageUp, 0.7}, {GlowKey::left, 0.69},  {GlowKey::pageDown, 0.6},
        {GlowKey::end, 1.0},    {GlowKey::right, 1.0},  {GlowKey::pageUp, 1.0},
        {GlowKey::home, 0.0},   {GlowKey::left, 0.0},   {GlowKey::pageDown, 0.0},
        {GlowKey::pageUp, 0.1}, {GlowKey::right, 0.11},
    };
    root.keyPressed(GlowKey::tab);
    for (const Case& c : cases) {
        root.keyPressed(c.key);
        EXPECT_NEAR(slider->position(), c.t, 1e-12) << "after key " << static_cast<int>(c.key);
    }
    ASSERT_EQ(log.values.size(), cases.size());
    EXPECT_EQ(log.values[6], 10.0) << "End: the maximum to the bit";
    EXPECT_EQ(log.values[9], 0.1) << "Home: the minimum to the bit";
    EXPECT_EQ(log.values[0], 0.1 * std::pow(100.0, 0.51));

    // Every step of the way up and back: a position that comes back from
    // the logarithm a little under its step still moves on by one.
    root.keyPressed(GlowKey::home);
    for (int k = 1; k <= glow::GlowLabeledSliderWidget::smallSteps; ++k) {
        root.keyPressed(GlowKey::right);
        ASSERT_NEAR(slider->position(), k / 100.0, 1e-12) << "right, step " << k;
    }
    for (int k = glow::GlowLabeledSliderWidget::smallSteps - 1; k >= 0; --k) {
        root.keyPressed(GlowKey::left);
        ASSERT_NEAR(slider->position(), k / 100.0, 1e-12) << "left, step " << k;
    }
}

// A value set by a drag between steps goes to the step next to it in the
// key's direction, not past it.
TEST_F(Keys, SliderStepsFromAnyValueToTheNextStep) {
    press({GlowKey::tab, GlowKey::tab, GlowKey::tab});
    ASSERT_EQ(root.focused(), linear);
    linear->setValue(25.5);
    root.keyPressed(GlowKey::right);
    EXPECT_DOUBLE_EQ(linear->value(), 26.0);
    linear->setValue(25.5);
    root.keyPressed(GlowKey::left);
    EXPECT_DOUBLE_EQ(linear->value(), 25.0);
    linear->setValue(37.0);
    root.keyPressed(GlowKey::pageDown);
    EXPECT_DOUBLE_EQ(linear->value(), 30.0);
}

// Which keys each kind of widget takes; the others do nothing and send
// nothing.
TEST_F(Keys, EachWidgetTakesItsKeys) {
    popup->appendItem("carpet");
    struct Case {
        glow::GlowWidget* widget;
        GlowKey key;
        bool taken;
    };
    const std::vector<Case> cases{
        {box, GlowKey::space, true},     {box, GlowKey::enter, false},
        {box, GlowKey::right, false},    {button, GlowKey::space, true},
        {button, GlowKey::enter, true},  {button, GlowKey::down, false},
        {popup, GlowKey::space, true},   {popup, GlowKey::enter, true},
        {popup, GlowKey::down, true},    {popup, GlowKey::up, false},
        {slider, GlowKey::space, false}, {slider, GlowKey::enter, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.widget->keyDown(c.key), c.taken) << static_cast<int>(c.key);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"box 1", "button", "button"}));
    EXPECT_TRUE(log.values.empty());
    EXPECT_EQ(host.opened.size(), 3u);
}

// A popup without items opens nothing, by key or by press.
TEST_F(Keys, EmptyPopupOpensNoMenu) {
    popup->keyDown(GlowKey::space);
    const glow::GlowRect b = popup->buttonRect();
    root.pointerDown(0, b.x + 2, b.y + 2);
    EXPECT_TRUE(host.opened.empty());
    popup->appendItem("carpet");
    root.pointerUp(0, b.x + 2, b.y + 2);
    root.pointerDown(0, b.x + 2, b.y + 2);
    EXPECT_EQ(host.opened, (std::vector<glow::GlowLabeledPopupMenuWidget*>{popup}));
}

} // namespace
