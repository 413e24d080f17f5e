// The main window, the palette and the force panels draw with one GL
// context: the main window's picture must not depend on what the others
// painted in it, and closing windows in any order must leave the others
// drawing.
#include <GL/freeglut.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "render/texture_library.h"
#include "ui_fixture.h"
#include "x_windows.h"

namespace {

// The main window, keeping every frame's pixels (read from the back buffer
// before the toolkit swaps).
class RecordingWindow : public ClothWindow {
  public:
    void paintFrame() override {
        ClothWindow::paintFrame();
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width()) *
                                         static_cast<std::size_t>(height()) * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width(), height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        frames.push_back(std::move(pixels));
    }
    std::vector<std::vector<std::uint8_t>> frames;
};

// Runs the event loop until `done`, for at most ten seconds (a new window
// paints once the X server has mapped it).
void turnsUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < limit) {
        glutMainLoopEvent();
    }
}

// Moves the panels side by side below the main window: GLUT paints no
// window that others hide completely, and new panels all open at the same
// place.
void spread(const std::vector<ForcePanel*>& panels) {
    // A panel is 244 pixels wide; five fit across the screen.
    constexpr int kStep = 250;
    int x = 0;
    for (const ForcePanel* p : panels) {
        const glow::ScopedCurrentWindow current(*p);
        glutPositionWindow(x, 500);
        x += kStep;
    }
}

// Frames of a fresh main window with five disabled panels, once every window
// has painted and the cloth has been put back to its start; when `others`
// is set, the palette and the panels paint again before every frame.
std::vector<std::vector<std::uint8_t>> framesWithPanels(bool others) {
    initToolkitOnce();
    auto* window = new RecordingWindow();
    std::vector<ForcePanel*> panels;
    for (int i = 0; i < 5; ++i) {
        click(window->createForceButton);
        panels.push_back(window->forcePanels.back());
        click(panels.back()->enabledBox);
    }
    spread(panels);
    turnsUntil([&] {
        return window->palette->paintCount() > 0 && window->frames.size() > 2 &&
               std::all_of(panels.begin(), panels.end(),
                           [](const ForcePanel* p) { return p->paintCount() > 0; });
    });
    delete window->cloths[0];
    window->cloths[0] = new Cloth(14.0f, 10.0f, 0.01f);
    window->cloths[0]->distributeMass(625.0f);
    // Both runs load the carpet in their first recorded frame: the library
    // outlives the context of a run whose windows have all gone.
    TextureLibrary::instance().textures.erase(window->cloths[0]->textureName);
    window->frames.clear();

    constexpr int kFrames = 12;
    while (window->frames.size() < kFrames) {
        const std::size_t before = window->frames.size();
        if (others) {
            window->palette->refresh();
            for (const ForcePanel* p : panels) {
                p->refresh();
            }
        }
        const unsigned long palettePaints = window->palette->paintCount();
        turnsUntil([&] {
            return window->frames.size() > before &&
                   (!others || window->palette->paintCount() > palettePaints);
        });
    }
    std::vector<std::vector<std::uint8_t>> frames(window->frames.begin(),
                                                  window->frames.begin() + kFrames);
    while (!window->forcePanels.empty()) {
        delete window->forcePanels.back();
    }
    delete window;
    return frames;
}

// Disabled panels apply no force, so both runs step the same physics; the
// palette's and the panels' paints set their own viewport, projection and
// enables in the shared context between the main window's frames.
TEST(SharedContext, MainWindowPixelsDoNotDependOnOtherWindowsPainting) {
    const auto alone = framesWithPanels(false);
    const auto withOthers = framesWithPanels(true);
    ASSERT_EQ(alone.size(), withOthers.size());
    for (std::size_t i = 0; i < alone.size(); ++i) {
        EXPECT_TRUE(alone[i] == withOthers[i]) << "frame " << i;
    }
    // The frames show a moving cloth, not one still picture.
    EXPECT_FALSE(alone.front() == alone.back());
}

class Closing : public UiWindow {};

// The ball covers thousands of pixels; the cloth hides part of it.
constexpr int kSomeBall = 300;

int yellowPixels(const std::vector<std::uint8_t>& rgb) {
    int n = 0;
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        n += rgb[i] >= 100 && rgb[i + 1] >= 100 && 3 * rgb[i + 2] < rgb[i];
    }
    return n;
}

// Three panels closed by the window manager in every order, a frame after
// each close; then a new panel paints and the main window still draws its
// ball: the context outlives every window that closes while others remain.
TEST_F(Closing, PanelsClosedInAnyOrderLeaveTheOthersDrawing) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window root = DefaultRootWindow(display);
    ASSERT_GT(yellowPixels(frameAndRead()), kSomeBall);
    std::vector<int> order = {0, 1, 2};
    do {
        std::vector<ForcePanel*> panels;
        std::vector<std::string> titles;
        for (int i = 0; i < 3; ++i) {
            panels.push_back(createForce());
            click(panels.back()->enabledBox);
            titles.push_back("Force " + std::to_string(ForcePanel::panelCount) + " Control Window");
        }
        spread(panels);
        turnsUntil([&] {
            return std::all_of(panels.begin(), panels.end(),
                               [](const ForcePanel* p) { return p->paintCount() > 0; });
        });
        for (const int k : order) {
            const std::size_t open = window->forcePanels.size();
            sendWmDelete(display, findWindowByName(display, root, titles[k]));
            turnsUntil([&] { return window->forcePanels.size() < open; });
            ASSERT_EQ(window->forcePanels.size(), open - 1) << titles[k];
            frame();
        }
        ForcePanel* after = createForce();
        turnsUntil([&] { return after->paintCount() > 0; });
        EXPECT_GT(after->paintCount(), 0u);
        delete after;
        EXPECT_GT(yellowPixels(frameAndRead()), kSomeBall);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    } while (std::next_permutation(order.begin(), order.end()));
    XCloseDisplay(display);
}

} // namespace
