/*
 * Sets up force panels through their own checkboxes and sliders in live windows, then checks the
 * force that comes out. Input takes one of two routes: a click or drag on a widget, or a message
 * handed straight to the panel. Either ends in the panel's stored `force`, from which the
 * effective force, the force a frame applies and the indicator line follow. The reference for
 * whole frames is a second cloth stepped by hand with the expected forces. Panel numbers come from
 * a static counter that runs on between tests, so titles are worked out relative to it.
 */
#include <GL/freeglut.h>

#include <functional>
#include <string>

#include "tests/physics/scenario.h"
#include "ui_fixture.h"
#include "x_windows.h"

namespace {

using SliderReceiver = glow::TReceiver<const glow::GlowSliderMessage&>;

// A slider message as the widget sends it: its value moves, then the message.
void moveSlider(ForcePanel* panel, glow::GlowLabeledSliderWidget* slider, double v) {
    slider->setValue(v);
    // The panel receives checkbox messages as well, through a second receiver base; the cast picks
    // the slider one. The message carries the value read back from the slider, not `v`.
    static_cast<SliderReceiver*>(panel)->onMessage({slider, slider->value()});
}

void expectVec(const Vec3& v, float x, float y, float z) {
    // Exact comparison without a tolerance: the expected floats must be the very ones the panel
    // stores.
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

class Forces : public UiWindow {};

// Panels set up through their widgets act on the cloth of the real frame
// exactly as the same physics calls made by hand.
TEST_F(Forces, FrameAppliesEveryPanelAsWindOrUniformForceInCreationOrder) {
    // The slider minimum, which every axis not moved by a case keeps.
    constexpr float d = 0.01f;
    struct Case {
        const char* what;
        std::function<void(Forces&)> setup;
        // What the reference cloth is stepped with, in this order; an empty list means no panel
        // may contribute anything.
        std::vector<FrameForce> byHand;
    };
    const Case cases[] = {
        {"new panel: wind of 0.01", [](Forces& t) { t.createForce(); }, {{Vec3(d, d, d), true}}},
        {"Wind off: uniform force",
         [](Forces& t) { click(t.createForce()->windBox); },
         {{Vec3(d, d, d), false}}},
        {"Enabled off: nothing", [](Forces& t) { click(t.createForce()->enabledBox); }, {}},
        {"Enabled off and on again",
         [](Forces& t) {
             ForcePanel* p = t.createForce();
             click(p->enabledBox);
             click(p->enabledBox);
         },
         {{Vec3(d, d, d), true}}},
        {"two panels, in creation order",
         [](Forces& t) {
             ForcePanel* wind = t.createForce();
             dragSlider(wind->xSlider, trackRightEnd(wind->xSlider));
             ForcePanel* push = t.createForce();
             click(push->windBox);
             // The box comes before the drag because the sign is taken when the slider's message
             // arrives; the other way round y would stay at +1.
             click(push->negativeYBox);
             dragSlider(push->ySlider, trackRightEnd(push->ySlider));
         },
         {{Vec3(1.0f, d, d), true}, {Vec3(d, -1.0f, d), false}}},
    };
    constexpr int frames = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // gtest has already run SetUp once and runs TearDown after the body, so tearing down first
        // keeps the pairs balanced while each case gets a new window.
        TearDown();
        SetUp();
        c.setup(*this);
        scenario::DefaultCloth referenceCloth;
        Cloth& reference = referenceCloth.cloth;
        for (int i = 0; i < frames; ++i) {
            frame();
            // The ball is read from the window so that both cloths meet the same one.
            stepCloth(reference, Ball{window->ballRadius, window->ballCentre}, c.byHand);
        }
        EXPECT_TRUE(sameBits(cloth(), reference));
    }
}

// Each widget of a new panel, given its input (a click, or its slider's
// thumb dragged to the right end), drives its own part of the force the frame
// applies and no other.
TEST_F(Forces, EachWidgetDrivesItsOwnPartOfTheForce) {
    constexpr float d = 0.01f;
    const auto toRightEnd = [](glow::GlowLabeledSliderWidget* s) {
        dragSlider(s, trackRightEnd(s));
    };
    struct Case {
        const char* what;
        std::function<void(ForcePanel&)> input;
        FrameForce expected;
    };
    const Case cases[] = {
        {"X slider", [&](ForcePanel& p) { toRightEnd(p.xSlider); }, {Vec3(1.0f, d, d), true}},
        {"Y slider", [&](ForcePanel& p) { toRightEnd(p.ySlider); }, {Vec3(d, 1.0f, d), true}},
        {"Z slider", [&](ForcePanel& p) { toRightEnd(p.zSlider); }, {Vec3(d, d, 1.0f), true}},
        {"NegativeX box, then X slider",
         [&](ForcePanel& p) {
             click(p.negativeXBox);
             toRightEnd(p.xSlider);
         },
         {Vec3(-1.0f, d, d), true}},
        {"NegativeY box, then Y slider",
         [&](ForcePanel& p) {
             click(p.negativeYBox);
             toRightEnd(p.ySlider);
         },
         {Vec3(d, -1.0f, d), true}},
        {"NegativeZ box, then Z slider",
         [&](ForcePanel& p) {
             click(p.negativeZBox);
             toRightEnd(p.zSlider);
         },
         {Vec3(d, d, -1.0f), true}},
        {"Wind box", [](ForcePanel& p) { click(p.windBox); }, {Vec3(d, d, d), false}},
        {"Enabled box", [](ForcePanel& p) { click(p.enabledBox); }, {Vec3(), true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new panel for each case, so no earlier click or drag carries over; only this panel is
        // asked for its force.
        ForcePanel* panel = createForce();
        c.input(*panel);
        const FrameForce applied = panel->frameForce();
        // All three components are compared, so a widget that also moved another axis off 0.01
        // fails here. The disabled panel's case expects the wind flag to stay true.
        expectVec(applied.force, c.expected.force.x, c.expected.force.y, c.expected.force.z);
        EXPECT_EQ(applied.wind, c.expected.wind);
    }
}

TEST_F(Forces, NewPanelStartsEnabledInWindModeWithSmallestForce) {
    ForcePanel* p = createForce();
    // The left end stands for 0.01, not zero, so an untouched panel already pushes a little on
    // each axis.
    expectVec(p->force, 0.01f, 0.01f, 0.01f);
    EXPECT_TRUE(p->enabled);
    EXPECT_EQ(p->windBox->state(), glow::GlowCheckBoxWidget::on);
    EXPECT_EQ(p->enabledBox->state(), glow::GlowCheckBoxWidget::on);
    for (glow::GlowLabeledSliderWidget* s : {p->xSlider, p->ySlider, p->zSlider}) {
        EXPECT_EQ(s->position(), 0.0);
        EXPECT_EQ(s->minimumLabelText(), "0.01");
        EXPECT_EQ(s->maximumLabelText(), "1.00");
    }
    EXPECT_EQ(p->xSlider->labelText(), "X\n0.01");
}

TEST_F(Forces, SliderEndsAndMiddleTick) {
    ForcePanel* p = createForce();
    dragSlider(p->ySlider, trackRightEnd(p->ySlider));
    expectVec(p->force, 0.01f, 1.0f, 0.01f);
    // With an odd width the middle falls between two pixels, and no drag could hit the tick's
    // value exactly.
    ASSERT_EQ(p->xSlider->trackRect().width % 2, 0) << "no pixel at the middle tick";
    dragSlider(p->xSlider, trackMiddle(p->xSlider));
    // The scale is logarithmic: halfway between 0.01 and 1.00 lies sqrt(0.01 * 1.00) = 0.1, where
    // a linear one would give 0.505.
    expectVec(p->force, 0.1f, 1.0f, 0.01f);
    dragSlider(p->zSlider, p->zSlider->trackRect().x);
    expectVec(p->force, 0.1f, 1.0f, 0.01f);
}

TEST_F(Forces, NegativeBoxTakesEffectAtItsSlidersNextMessage) {
    ForcePanel* p = createForce();
    moveSlider(p, p->xSlider, 0.5);
    expectVec(p->force, 0.5f, 0.01f, 0.01f);
    click(p->negativeXBox);
    expectVec(p->force, 0.5f, 0.01f, 0.01f);
    // A message from another slider leaves x at +0.5 although its box is already ticked.
    moveSlider(p, p->ySlider, 0.25);
    expectVec(p->force, 0.5f, 0.25f, 0.01f);
    // The same value as before, so the change to -0.5 can come only from the box.
    moveSlider(p, p->xSlider, 0.5);
    expectVec(p->force, -0.5f, 0.25f, 0.01f);
}

// The whole vector is rewritten from the effective force, which is zero on a
// disabled panel; the other sliders go on showing their old values.
TEST_F(Forces, SliderOfDisabledPanelZeroesTheOtherComponents) {
    ForcePanel* p = createForce();
    moveSlider(p, p->xSlider, 0.3);
    moveSlider(p, p->ySlider, 0.4);
    moveSlider(p, p->zSlider, 0.5);
    click(p->enabledBox);
    EXPECT_FALSE(p->enabled);
    expectVec(p->effectiveForce(), 0.0f, 0.0f, 0.0f);
    // Disabling hides the stored force without clearing it; the loss comes with the next slider
    // message.
    expectVec(p->force, 0.3f, 0.4f, 0.5f);
    // The message starts from the effective force (0, 0, 0), puts 0.6 in x and stores the result,
    // so 0.4 and 0.5 are gone and enabling again does not bring them back.
    moveSlider(p, p->xSlider, 0.6);
    expectVec(p->force, 0.6f, 0.0f, 0.0f);
    click(p->enabledBox);
    expectVec(p->effectiveForce(), 0.6f, 0.0f, 0.0f);
    EXPECT_EQ(p->ySlider->labelText(), "Y\n0.40");
    EXPECT_EQ(p->zSlider->labelText(), "Z\n0.50");
}

TEST_F(Forces, MessagesFromOtherWidgetsChangeNothing) {
    ForcePanel* p = createForce();
    // The senders are a slider of the main window, then none at all; a panel that took the value
    // without checking the sender would show 0.5 in its force.
    static_cast<SliderReceiver*>(p)->onMessage({window->ballXSlider, 0.5});
    static_cast<SliderReceiver*>(p)->onMessage({nullptr, 0.5});
    static_cast<glow::TReceiver<const glow::GlowCheckBoxMessage&>*>(p)->onMessage(
        {window->negativeXBox, 0});
    expectVec(p->force, 0.01f, 0.01f, 0.01f);
    EXPECT_TRUE(p->enabled);
}

// The line runs from the origin to `force`: sampled along its projection it
// is red, grey once the panel is disabled, and nothing lies past its end.
TEST_F(Forces, IndicatorLineIsRedWhenEnabledAndGreyWhenNot) {
    ForcePanel* p = createForce();
    click(p->negativeXBox);
    for (glow::GlowLabeledSliderWidget* s : {p->xSlider, p->ySlider, p->zSlider}) {
        dragSlider(s, trackRightEnd(s));
    }
    expectVec(p->force, -1.0f, 1.0f, 1.0f);

    // Classifies the pixels near the projection of force * t.
    const auto look = [&](const std::vector<std::uint8_t>& pixels, float t) {
        const glow::ScopedCurrentWindow current(*window);
        // t = 0 is the origin and t = 1 the line's end, so 1.3 lies past it.
        const WindowPoint w = projectToWindow(Vec3(p->force.x * t, p->force.y * t, p->force.z * t));
        std::string seen;
        // Looks at a 3 by 3 block, as the drawn line may miss the rounded point by a pixel.
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const Rgb c = pixel(pixels, w.x + dx, w.y + dy);
                // Red needs green and blue each below a quarter of it: (200, 30, 30) passes since
                // 120 < 200, (200, 60, 60) does not. Grey needs red and green within 3 and blue at
                // most 3 above red, so (80, 80, 90) is too blue to count.
                if (c.r >= 40 && 4 * c.g < c.r && 4 * c.b < c.r) {
                    seen += 'r';
                } else if (c.r >= 25 && std::abs(c.r - c.g) <= 3 && c.b <= c.r + 3) {
                    seen += 'g';
                }
            }
        }
        // One red pixel outweighs any grey ones in the block.
        return seen.find('r') != std::string::npos   ? 'r'
               : seen.find('g') != std::string::npos ? 'g'
                                                     : '-';
    };
    const float along[] = {0.3f, 0.5f, 0.7f, 0.9f};
    const float beyond = 1.3f;

    std::vector<std::uint8_t> pixels = frameAndRead();
    for (const float t : along) {
        EXPECT_EQ(look(pixels, t), 'r') << t;
    }
    EXPECT_EQ(look(pixels, beyond), '-');

    // The stored force survives the click, so the same sample points still lie on the line.
    click(p->enabledBox);
    pixels = frameAndRead();
    for (const float t : along) {
        EXPECT_EQ(look(pixels, t), 'g') << t;
    }
    EXPECT_EQ(look(pixels, beyond), '-');

    // The state the rest of the frame relies on.
    const glow::ScopedCurrentWindow current(*window);
    // The panel is disabled here, so a grey left behind as the current colour would fail the sum
    // below; white adds up to 3.
    ForcePanel::drawIndicators({p});
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0] + colour[1] + colour[2], 3.0f);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
}

// Closing a panel as a window manager does removes it from the list and
// destroys it; frames go on, and numbers keep rising.
TEST_F(Forces, TitlesAreNumberedForTheRunAndClosedPanelsLeaveTheList) {
    // A connection of the test's own, so it sees the panels' windows as another client does.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window root = DefaultRootWindow(display);
    const auto title = [](int n) { return "Force " + std::to_string(n) + " Control Window"; };
    const auto pump = [] {
        for (int i = 0; i < 5; ++i) {
            glutMainLoopEvent();
        }
    };

    // Earlier tests have already raised the count, so the numbers start from wherever it stands.
    const int first = ForcePanel::panelCount + 1;
    ForcePanel* a = createForce();
    ForcePanel* b = createForce();
    ForcePanel* c = createForce();
    EXPECT_EQ(ForcePanel::panelCount, first + 2);
    pump();
    for (int n = first; n < first + 3; ++n) {
        EXPECT_NE(findWindowByName(display, root, title(n)), 0u) << title(n);
    }

    sendWmDelete(display, findWindowByName(display, root, title(first + 1)));
    // The close request travels through the X server and arrives in some later round; the bound
    // stops a lost one from hanging the test.
    for (int i = 0; i < 100 && window->forcePanels.size() == 3; ++i) {
        glutMainLoopEvent();
    }
    // The closed panel is destroyed by now, so its pointer must not be followed.
    EXPECT_EQ(window->forcePanels, (std::vector<ForcePanel*>{a, c}));
    (void)b;
    // A frame goes through the listed panels, so a stale entry would be used here.
    frame();
    pump();
    EXPECT_EQ(findWindowByName(display, root, title(first + 1)), 0u);

    createForce();
    pump();
    // The new panel gets the fourth number; the closed one's is not handed out again.
    EXPECT_EQ(ForcePanel::panelCount, first + 3);
    EXPECT_NE(findWindowByName(display, root, title(first + 3)), 0u);
    XCloseDisplay(display);
}

// Panels are listed, not owned: the window may go first, and a panel closed
// afterwards (by the window manager, or deleted) must not reach into it. Run
// under AddressSanitizer, a write into the gone window's list fails here.
TEST_F(Forces, PanelsOutliveTheWindowThatListedThem) {
    const int first = ForcePanel::panelCount + 1;
    createForce();
    ForcePanel* second = createForce();
    delete window;
    // Cleared so that later code cannot reach the deleted window through the fixture.
    window = nullptr;

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window root = DefaultRootWindow(display);
    const std::string title = "Force " + std::to_string(first) + " Control Window";
    sendWmDelete(display, findWindowByName(display, root, title));
    // The list went with the window, so the wait watches for the panel's title to vanish from the
    // screen instead.
    for (int i = 0; i < 100 && findWindowByName(display, root, title) != 0; ++i) {
        glutMainLoopEvent();
    }
    EXPECT_EQ(findWindowByName(display, root, title), 0u);
    XCloseDisplay(display);
    // The second way to go: deleted directly, also with no window left to be removed from.
    delete second;
}

} // namespace
