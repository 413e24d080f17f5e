#pragma once
// A real ClothWindow with its palette on the test display, and synthetic
// pointer input sent to the widgets themselves, so that every message comes
// from the widget that the window stored.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/cloth_window.h"
#include "tests/app/app_test_support.h"
#include "ui/force_panel.h"

// Press and release in the middle of a button or a check box.
inline void click(glow::GlowWidget* w) {
    const glow::GlowRect r = w->rect();
    const int x = r.x + r.width / 2;
    const int y = r.y + r.height / 2;
    w->mouseDown(x, y);
    w->mouseUp(x, y);
}

// Grabs the thumb at its centre and drags it to track position x (pixels).
inline void dragSlider(glow::GlowLabeledSliderWidget* s, int x) {
    const glow::GlowRect thumb = s->thumbRect();
    const int cx = thumb.x + thumb.width / 2;
    const int cy = thumb.y + thumb.height / 2;
    s->mouseDown(cx, cy);
    s->mouseDrag(x, cy);
    s->mouseUp(x, cy);
}

inline int trackMiddle(const glow::GlowLabeledSliderWidget* s) {
    return s->trackRect().x + s->trackRect().width / 2;
}
inline int trackRightEnd(const glow::GlowLabeledSliderWidget* s) {
    return s->trackRect().right();
}

// "Load Texture"'s waits, each the desktop's until a test puts a stand-in
// in its place.
struct StandInWaits final : LoadTextureWaits {
    std::function<std::unique_ptr<glow::Pending<std::string>>()> choose;
    std::function<std::unique_ptr<glow::Pending<TextureLoadResult>>(const std::string&,
                                                                    const std::string&)>
        load;
    std::function<std::unique_ptr<glow::Pending<bool>>(const std::string&)> error;

    std::unique_ptr<glow::Pending<std::string>> chooseFile(const std::string& last) override {
        return choose ? choose() : desktopLoadTextureWaits().chooseFile(last);
    }
    std::unique_ptr<glow::Pending<TextureLoadResult>> startLoad(const std::string& path,
                                                                const std::string& name) override {
        return load ? load(path, name) : desktopLoadTextureWaits().startLoad(path, name);
    }
    std::unique_ptr<glow::Pending<bool>> showError(const std::string& text) override {
        return error ? error(text) : desktopLoadTextureWaits().showError(text);
    }
};

class UiWindow : public ::testing::Test {
  public:
    void SetUp() override {
        initToolkitOnce();
        window = new ClothWindow({}, waits);
        // What GLUT's first reshape event does, without running any frame.
        const glow::ScopedCurrentWindow current(*window);
        window->handleResize(window->width(), window->height());
    }
    void TearDown() override {
        // A test may have deleted the window itself.
        if (window == nullptr) {
            return;
        }
        // Panels are listed, not owned; each takes itself off the list.
        while (!window->forcePanels.empty()) {
            delete window->forcePanels.back();
        }
        delete window;
        window = nullptr;
    }

    Cloth& cloth() { return *window->cloths[0]; }

    ForcePanel* createForce() {
        click(window->createForceButton);
        return window->forcePanels.back();
    }

    // One frame of the main window, in its own context, left in the back
    // buffer and read back as RGB rows from the bottom.
    void frame() {
        const glow::ScopedCurrentWindow current(*window);
        window->paintFrame();
    }
    std::vector<std::uint8_t> frameAndRead() {
        const glow::ScopedCurrentWindow current(*window);
        window->paintFrame();
        glFinish();
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(window->width()) *
                                         static_cast<std::size_t>(window->height()) * 3);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, window->width(), window->height(), GL_RGB, GL_UNSIGNED_BYTE,
                     pixels.data());
        return pixels;
    }
    Rgb pixel(const std::vector<std::uint8_t>& pixels, int x, int y) const {
        const std::size_t i =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(window->width()) +
             static_cast<std::size_t>(x)) *
            3;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }

    StandInWaits waits;
    ClothWindow* window = nullptr;
};
