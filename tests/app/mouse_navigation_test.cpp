/*
 * Feeds scripted pointer events to a main window and checks the camera and the recorded pointer
 * position afterwards. Each table row is a list of events that go in order to the window's
 * handlers, followed by one comparison of the final state. A single window serves all rows, so the
 * loop puts the camera, the button flag and the pointer position back between them. The first row
 * is the exception and must stay first, since it relies on a pointer that has not moved yet.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_test_support.h"

namespace {

enum class Kind { press, release, hover, drag };

struct Event {
    Kind kind;
    int a; // button for press and release, x for motion
    int b; // y for motion
};

// State after the last event of a row. The z coordinates are left out because no row may change
// them; the loop checks them against constants.
struct Expected {
    float eyeX, eyeY, targetX, targetY, pitch, yaw;
    int pointerX, pointerY;
};

struct MouseCase {
    std::string name;
    std::vector<Event> events;
    Expected expected;
};

// Presses and releases pass zeros besides the button. The rows still measure drags from the last
// motion, so those zeros must not reach the pointer record.
void send(ClothWindow& window, const Event& e) {
    switch (e.kind) {
    case Kind::press:
        window.handleButtonPress(e.a, 0, 0, 0);
        break;
    case Kind::release:
        window.handleButtonRelease(e.a, 0, 0, 0);
        break;
    case Kind::hover:
        window.handlePointerMotion(e.a, e.b);
        break;
    case Kind::drag:
        window.handlePointerDrag(e.a, e.b);
        break;
    }
}

constexpr Event press(int button) {
    return {Kind::press, button, 0};
}
constexpr Event release(int button) {
    return {Kind::release, button, 0};
}
constexpr Event hover(int x, int y) {
    return {Kind::hover, x, y};
}
constexpr Event drag(int x, int y) {
    return {Kind::drag, x, y};
}

// The rows use 0 for the left button and 1 for the middle one.
constexpr int kRight = 2;

// Every case starts from the default camera, no button held, with the pointer
// last seen at (100, 100); the first case runs before any motion of the
// process and so measures from (0, 0). Defaults: eye (0, 1), target (0, 0).
TEST(MouseNavigation, DragsPanRotateOrDoNothing) {
    auto window = makeMainWindow();
    // Steps are cut to whole units one event at a time: a left drag of 25 pixels yaws by 2, while
    // two steps of 9 yaw by 0 although they add up to 18. Pitch keeps fractions, so 7 pixels down
    // give 0.7. Panning shifts eye and target by the same amount.
    const std::vector<MouseCase> cases = {
        {"first motion measures from (0, 0)",
         {press(0), drag(25, 7)},
         {0, 1, 0, 0, 0.7f, 2, 25, 7}},
        {"left steps below 10 pixels never yaw",
         {press(0), drag(109, 100), drag(118, 100)},
         {0, 1, 0, 0, 0, 0, 118, 100}},
        {"left up and left truncates towards zero",
         {press(0), drag(81, 97)},
         {0, 1, 0, 0, static_cast<float>(-3 * 0.1), -1, 81, 97}},
        {"middle 10 right, 3 up", {press(1), drag(110, 97)}, {-3, 1, -3, 0, 0, 0, 110, 97}},
        {"middle 4 down raises eye and target",
         {press(1), drag(100, 104)},
         {0, 2, 0, 1, 0, 0, 100, 104}},
        {"middle steps below 4 pixels never pan",
         {press(1), drag(103, 103), drag(106, 106)},
         {0, 1, 0, 0, 0, 0, 106, 106}},
        {"right drag moves only the pointer record",
         {press(kRight), drag(150, 150)},
         {0, 1, 0, 0, 0, 0, 150, 150}},
        {"unknown button number", {press(7), drag(150, 150)}, {0, 1, 0, 0, 0, 0, 150, 150}},
        {"hover does nothing", {hover(150, 150)}, {0, 1, 0, 0, 0, 0, 150, 150}},
        {"drag measures from the last hover",
         {hover(150, 150), press(0), drag(170, 150)},
         {0, 1, 0, 0, 0, 2, 170, 150}},
        {"second press switches the mode",
         {press(0), press(1), drag(110, 100)},
         {-3, 1, -3, 0, 0, 0, 110, 100}},
        {"any release ends the drag",
         {press(0), press(1), release(0), drag(150, 150)},
         {0, 1, 0, 0, 0, 0, 150, 150}},
        {"release then move", {press(0), release(0), drag(150, 150)}, {0, 1, 0, 0, 0, 0, 150, 150}},
        // Each step adds dy * 0.1 in double to the pitch and narrows the sum:
        // 0.7f, then four steps of 1.3 give 5.9f. Adding the steps as floats
        // would end one float lower, at 5.8999996f.
        {"pitch accumulates from a non-zero value",
         {press(0), drag(100, 107), drag(100, 120), drag(100, 133), drag(100, 146), drag(100, 159)},
         {0, 1, 0, 0, 5.9f, 0, 100, 159}},
    };
    bool first = true;
    for (const MouseCase& c : cases) {
        SCOPED_TRACE(c.name);
        *window->camera = Camera();
        // Many rows end with a button still held; without this the next row's hover or drag would
        // start in the old mode.
        window->buttonDown = false;
        if (!first) {
            // Runs after the button flag is cleared, so this move only sets the starting point and
            // leaves the fresh camera alone.
            window->handlePointerMotion(100, 100);
        }
        first = false;
        for (const Event& e : c.events) {
            send(*window, e);
        }
        const Camera& cam = *window->camera;
        EXPECT_EQ(cam.eye.x, c.expected.eyeX);
        EXPECT_EQ(cam.eye.y, c.expected.eyeY);
        EXPECT_EQ(cam.target.x, c.expected.targetX);
        EXPECT_EQ(cam.target.y, c.expected.targetY);
        // Exact equality is intended: a tolerance would hide the one-float difference that the
        // accumulation row looks for.
        EXPECT_EQ(cam.pitch, c.expected.pitch);
        EXPECT_EQ(cam.yaw, c.expected.yaw);
        EXPECT_EQ(cam.eye.z, 10.0f);
        EXPECT_EQ(cam.target.z, 0.0f);
        EXPECT_EQ(window->lastPointerX, c.expected.pointerX);
        EXPECT_EQ(window->lastPointerY, c.expected.pointerY);
    }
}

} // namespace
