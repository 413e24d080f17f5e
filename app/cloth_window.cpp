#include "app/cloth_window.h"

#include <GL/freeglut.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/session_driver.h"
#include "base/message.h"
#include "glow/swap_interval.h"
#include "render/scene_draw.h"
#include "render/texture_library.h"
#include "ui/force_panel.h"

namespace {

constexpr const char* kTitle = "Veldrune";
// No keyboard, visibility or entry callbacks: the window takes no keys.
constexpr unsigned kEventMask = glow::Glow::mouseEvents | glow::Glow::dragEvents |
                                glow::Glow::motionEvents | glow::Glow::menuEvents;

// The cloth the window starts with, and the total mass spread over its
// particles (1.0 each on the 25 x 25 grid).
constexpr float kClothWidth = 14.0f;
constexpr float kClothHeight = 10.0f;
constexpr float kClothDamping = 0.01f;
constexpr float kClothTotalMass = 625.0f;

} // namespace

ClothWindow::ClothWindow(const WindowPlacement& placement, LoadTextureWaits& waits)
    : glow::GlowWindow(kTitle, placement.x, placement.y, placement.width, placement.height,
                       glow::Glow::defaultDisplayMode, kEventMask, placement.gravity),
      startPlacement(placement), camera(new Camera()), loadTextureWaits(waits) {
    // Painted all the time: its buffers are worth keeping.
    keepBuffers(true);
    // Its swaps wait for the display's refresh where the platform offers it,
    // the cloth's one brake (a physics step a frame, no clock). Current since
    // its creation, by the drawable its swaps go through.
    glow::requestSyncedSwaps();
    // The palette and the force panels belong to this window.
    ownLaterWindows();
    buildPalette();
    cloths.push_back(new Cloth(kClothWidth, kClothHeight, kClothDamping));
    cloths.front()->distributeMass(kClothTotalMass);
}

// Panels are listed, not owned, and may outlive the window: each forgets the
// window, so that closing it later writes into nothing that has gone. The
// only jobs are this window's "Load Texture", which refers to it.
ClothWindow::~ClothWindow() {
    glow::endJobs();
    for (ForcePanel* panel : forcePanels) {
        panel->onDestroyed = nullptr;
    }
    for (Cloth* cloth : cloths) {
        delete cloth;
    }
    delete camera;
    delete palette;
}

void ClothWindow::paintFrame() {
    if (session != nullptr) {
        session->beforeFrame(*this);
    }
    camera->applyProjection();
    restoreSceneState(carriedState);
    setupGraphicsState();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    camera->apply();
    glEnable(GL_LIGHTING);
    stepPhysics();
    drawCloths();
    ForcePanel::drawIndicators(forcePanels);
    glEnable(GL_LIGHTING);
    drawBall(drawBuffers, ballCentre, ballRadius);
    keepSceneState(carriedState);
    if (session != nullptr) {
        session->afterFrame(*this);
    }

    refresh();
}

// Runs before the frame resets the model-view matrix, so the light positions
// are transformed by the previous frame's camera: the lights stay fixed in
// the scene and follow a rotation one frame late.
void ClothWindow::setupGraphicsState() {
    setUpSceneState();
}

// One fixed step per frame and no clock: the motion follows the frame rate.
void ClothWindow::stepPhysics() {
    frameForces.clear();
    for (const ForcePanel* panel : forcePanels) {
        frameForces.push_back(panel->frameForce());
    }
    stepCloths(cloths, Ball{ballRadius, ballCentre}, frameForces);
}

// A name is loaded from the cloth's path at most once: after the first
// attempt it has an entry, even when the load failed. The selected cloth's
// first texture (the default one, at the first frame) becomes the menu's
// first item; a file that cannot be loaded is named on standard error, below
// the library's line on standard output.
void ClothWindow::drawCloths() {
    TextureLibrary& library = TextureLibrary::instance();
    for (Cloth* cloth : cloths) {
        if (!library.contains(cloth->textureName)) {
            const bool loaded = library.load(cloth->texturePath, cloth->textureName) != 0;
            if (!loaded) {
                std::error_code error;
                const std::filesystem::path file =
                    std::filesystem::absolute(cloth->texturePath, error);
                // The name on a line of its own, whatever it holds.
                tellUser("no texture could be loaded from the file\n" +
                         (error ? cloth->texturePath : file.string()));
            } else if (cloth == cloths[static_cast<std::size_t>(selectedCloth)]) {
                listTexture(cloth->texturePath, {cloth->textureName, false});
                defaultTextureListed = true;
            }
        }
        drawClothMesh(drawBuffers, *cloth, cloth->textureName);
    }
}

void ClothWindow::handleResize(int width, int height) {
    camera->reshape(width, height);
}

void ClothWindow::onEndPaint() {
    paintFrame();
}

void ClothWindow::onReshape(int width, int height) {
    if (session != nullptr && session->ownsWindowSize()) {
        return;
    }
    handleResize(width, height);
}

void ClothWindow::onMouseDown(int button, int x, int y, int modifiers) {
    handleButtonPress(button, x, y, modifiers);
}

void ClothWindow::onMouseUp(int button, int x, int y, int modifiers) {
    handleButtonRelease(button, x, y, modifiers);
}

void ClothWindow::onMouseMotion(int x, int y) {
    handlePointerMotion(x, y);
}

void ClothWindow::onMouseDrag(int x, int y) {
    handlePointerDrag(x, y);
}
