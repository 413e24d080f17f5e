#include <GL/freeglut.h>

#include <string>

#include "app/cloth_window.h"
#include "app/load_texture_job.h"
#include "record/session.h"
#include "ui/force_panel.h"
#include "ui/signed_slider.h"

namespace {

// Slider ranges and starting values, as single-precision constants.
constexpr float kZoomMinimum = 1.0f;
constexpr float kZoomMaximum = 10.0f;
constexpr float kZoomInitial = 10.0f;
// The zoom slider reads 1 to 10; the camera's zoom is a tenth of that.
constexpr double kZoomDivisor = 10.0;
constexpr float kDampingMinimum = 0.00001f;
constexpr float kDampingMaximum = 0.2f;
constexpr float kDampingInitial = 0.01f;
// Mass, radius and ball coordinates share one range.
constexpr float kUnitMinimum = 0.1f;
constexpr float kUnitMaximum = 10.0f;
constexpr float kUnitInitial = 1.0f;

ScreenSize screenSize() {
    return {glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT)};
}

// A window's frame, or, before the window manager has framed it, its place
// with a frame as wide as `like`'s.
glow::GlowFrame frameOr(const glow::GlowWindow& w, const glow::GlowFrame& like) {
    if (const std::optional<glow::GlowFrame> known = w.frame())
        return *known;
    glow::GlowFrame f = like;
    f.outer = {w.screenX() - like.leftExtent, w.screenY() - like.topExtent,
               w.width() + like.leftExtent + like.rightExtent,
               w.height() + like.topExtent + like.bottomExtent};
    return f;
}

// The size of a window's frame if it had the extents of `like`'s.
ScreenSize framedSize(glow::GlowSize size, const glow::GlowFrame& like) {
    return {size.width + like.leftExtent + like.rightExtent,
            size.height + like.topExtent + like.bottomExtent};
}

} // namespace

void ClothWindow::buildPalette() {
    using glow::GlowCheckBoxWidget;
    using glow::GlowLabeledSliderWidget;
    constexpr auto logarithmic = GlowLabeledSliderWidget::logarithmic;

    const glow::ScopedCurrentWindow keepCurrent(*this);
    // Given a position (any: it is moved once its size is known), so that a
    // window manager keeps it where it is put.
    palette = new glow::GlowQuickPaletteWindow("Cloth Controls", 0, 0);
    palette->addLabel("Veldrune\n\nby Orrelan\n");
    zoomSlider = palette->addSlider(kZoomMinimum, kZoomMaximum, kZoomInitial, logarithmic,
                                    kMiddleTick, "%.0f", "Zoom:\n%.0f", this);
    dampingSlider =
        palette->addSlider(kDampingMinimum, kDampingMaximum, kDampingInitial, logarithmic,
                           kMiddleTick, "%.2f", "Damping Coefficient:\n%.6f", this);
    massSlider = palette->addSlider(kUnitMinimum, kUnitMaximum, kUnitInitial, logarithmic,
                                    kMiddleTick, "%.2f", "Mass:\n%.2f", this);

    glow::GlowQuickPanelWidget* ball =
        palette->addPanel(glow::GlowQuickPanelWidget::etchedStyle, "Ball");
    const auto addBallSlider = [&](const char* labelTemplate) {
        return ball->addSlider(kUnitMinimum, kUnitMaximum, kUnitInitial, logarithmic, kMiddleTick,
                               "%.2f", labelTemplate, this);
    };
    radiusSlider = addBallSlider("Radius:\n%.2f");
    negativeXBox = ball->addCheckBox("NegativeX", GlowCheckBoxWidget::off, this);
    ballXSlider = addBallSlider("Ball X:\n%.2f");
    negativeYBox = ball->addCheckBox("NegativeY", GlowCheckBoxWidget::off, this);
    ballYSlider = addBallSlider("Ball Y:\n%.2f");
    negativeZBox = ball->addCheckBox("NegativeZ", GlowCheckBoxWidget::off, this);
    ballZSlider = addBallSlider("Ball Z:\n%.2f");

    loadTextureButton = palette->addPushButton("Load Texture", this);
    texturePopup = palette->addPopupMenu("Texture :", this);
    createForceButton = palette->addPushButton("Create Force", this);

    const glow::GlowSize size = palette->pack();
    const ScreenPoint at = palettePosition(startPlacement, {size.width, size.height}, screenSize());
    palette->move(at.x, at.y);
    palette->show();
    // Beside the main window's frame, once the window manager has placed and
    // framed it (its frame's size is known only then); the palette's frame
    // is as wide as the main window's.
    whenFramed([this, size](const glow::GlowFrame& mainFrame) {
        const ScreenPoint beside =
            paletteBeside(mainFrame.outer, framedSize(size, mainFrame), screenSize());
        palette->move(beside.x, beside.y);
    });
    // The window the user works in: without its buffers kept, every event
    // and paint in it would set up and free a back buffer of its size.
    palette->keepBuffers(true);
}

// Values arrive as doubles and are stored as floats. A ball coordinate takes
// its sign from its Negative box, read only here.
void ClothWindow::onMessage(const glow::GlowSliderMessage& message) {
    Cloth& cloth = *cloths[static_cast<std::size_t>(selectedCloth)];
    const double v = message.value;
    if (message.widget == dampingSlider) {
        cloth.damping = static_cast<float>(v);
    } else if (message.widget == massSlider) {
        // A per-particle mass as the total that distributeMass divides back.
        const double total =
            static_cast<double>(cloth.columns) * v * static_cast<double>(cloth.rows);
        cloth.distributeMass(static_cast<float>(total));
    } else if (message.widget == radiusSlider) {
        ballRadius = static_cast<float>(v);
    } else if (message.widget == ballXSlider) {
        ballCentre.x = static_cast<float>(signOf(negativeXBox) * v);
    } else if (message.widget == ballYSlider) {
        ballCentre.y = static_cast<float>(signOf(negativeYBox) * v);
    } else if (message.widget == ballZSlider) {
        ballCentre.z = static_cast<float>(signOf(negativeZBox) * v);
    } else if (message.widget == zoomSlider) {
        camera->zoom = static_cast<double>(static_cast<float>(zoomSlider->value() / kZoomDivisor));
    }
}

void ClothWindow::onMessage(const glow::GlowPushButtonMessage& message) {
    if (message.widget == loadTextureButton) {
        loadTexture();
    } else if (message.widget == createForceButton) {
        // Each panel is a window of its own: past this many a press does
        // nothing (a recording of it replays the same).
        if (forcePanels.size() >= static_cast<std::size_t>(kMaximumForcePanels)) {
            return;
        }
        // Creating a window makes it current; give the caller its own back.
        const glow::ScopedCurrentWindow keepCurrent(*palette);
        const glow::GlowFrame mainFrame = frameOr(*this, frame().value_or(glow::GlowFrame{}));
        const glow::GlowFrame paletteFrame = frameOr(*palette, mainFrame);
        // Placed once its size is known, beside the palette.
        ForcePanel* panel = new ForcePanel(paletteFrame.outer.x, paletteFrame.outer.y);
        const ScreenPoint at = forcePanelPosition(
            mainFrame.outer, paletteFrame.outer, framedSize(panel->pack(), paletteFrame),
            static_cast<int>(forcePanels.size()), screenSize());
        panel->move(at.x, at.y);
        // A panel closed by the user leaves the list before it is destroyed.
        panel->onDestroyed = [this](ForcePanel* gone) { std::erase(forcePanels, gone); };
        forcePanels.push_back(panel);
    }
}

// The cloth shows the chosen file. A file loaded before switches back to its
// item; a file that cannot be loaded changes nothing, and the reason shows in
// a message window as well as on standard output. The handler returns at
// once: the dialog and the load are waits of the event loop.
void ClothWindow::loadTexture() {
    glow::startJob(std::make_unique<LoadTextureJob>(*this));
}

void ClothWindow::showLoadedTexture(const std::string& path, const TextureChoice& choice) {
    listTexture(path, choice);
    lastLoadedTexture = path;
}

void ClothWindow::listTexture(const std::string& path, const TextureChoice& choice) {
    if (!choice.listed) {
        textureNames.add(path, choice.name);
        texturePopup->appendItem(choice.name.c_str());
    }
    texturePopup->setCurrentItemText(choice.name);
}

// Every item was loaded (by "Load Texture", or the default texture by the
// first frame) before it was appended, so the name alone finds the texture;
// the path is emptied.
void ClothWindow::onMessage(const glow::GlowPopupMenuMessage& message) {
    if (message.widget == texturePopup) {
        cloths[static_cast<std::size_t>(selectedCloth)]->setTexture(texturePopup->currentItemText(),
                                                                    "");
    }
}
