#pragma once

#include <string>
#include <vector>

#include "app/camera.h"
#include "app/load_texture_waits.h"
#include "app/window_placement.h"
#include "glow/glow.h"
#include "physics/cloth.h"
#include "physics/vec3.h"
#include "render/scene_draw.h"
#include "ui/texture_name.h"

class ForcePanel;
class SessionDriver;

// The simulation window: it owns the scene (cloths, ball, camera), runs one
// physics step and one drawing per paint, requests the next paint at the end
// of each, and receives the messages of its "Cloth Controls" palette.
class ClothWindow : public glow::GlowWindow,
                    public glow::TReceiver<const glow::GlowSliderMessage&>,
                    public glow::TReceiver<const glow::GlowPushButtonMessage&>,
                    public glow::TReceiver<const glow::GlowPopupMenuMessage&>,
                    public glow::TReceiver<const glow::GlowCheckBoxMessage&> {
  public:
    // Opens at the given size and position (by default the program's own);
    // the palette opens beside it. "Load Texture" waits for `waits`, which
    // outlives the window.
    explicit ClothWindow(const WindowPlacement& placement = {},
                         LoadTextureWaits& waits = desktopLoadTextureWaits());
    ~ClothWindow() override;

    // One frame: state setup, clear, camera, one physics step for every cloth,
    // then the cloths, the force indicators and the ball; ends by requesting
    // the next paint. The toolkit flushes and swaps afterwards. The palette
    // and the panels draw with the same GL context, so the frame first sets
    // everything it depends on: projection and viewport, and what the
    // previous frame left (carriedState).
    virtual void paintFrame();
    // Rebuilds the camera's projection and viewport, nothing else.
    virtual void handleResize(int width, int height);
    // Mouse navigation: a left drag rotates the scene, a middle drag pans.
    virtual void handleButtonPress(int button, int x, int y, int modifiers);
    virtual void handleButtonRelease(int button, int x, int y, int modifiers);
    virtual void handlePointerMotion(int x, int y);
    virtual void handlePointerDrag(int x, int y);
    // Shading, clear values, depth test, texturing and the two lights; the
    // same every frame.
    virtual void setupGraphicsState();

    // Per cloth: ball collision, force panels, gravity, one step.
    void stepPhysics();
    // Per cloth: texture (loaded on first use), then its triangles, lit.
    void drawCloths();

    // Creates and shows the "Cloth Controls" palette and its widgets.
    void buildPalette();
    // The palette's receivers; the check-box one keeps the toolkit's default.
    void onMessage(const glow::GlowSliderMessage& message) override;
    void onMessage(const glow::GlowPushButtonMessage& message) override;
    void onMessage(const glow::GlowPopupMenuMessage& message) override;
    using glow::TReceiver<const glow::GlowCheckBoxMessage&>::onMessage;
    // "Load Texture": starts the job of the open-file dialog, the load, the
    // cloth and the menu (LoadTextureJob); the event loop runs it.
    void loadTexture();
    // After "Load Texture" loaded `path` under choice.name: listTexture, and
    // the open-file dialog starts in the file's folder next time.
    void showLoadedTexture(const std::string& path, const TextureChoice& choice);
    // Lists the file in the "Texture :" menu (once) and makes its item
    // current, so that the menu's button names what the cloth shows.
    void listTexture(const std::string& path, const TextureChoice& choice);

    // GLUT number of the button last pressed or released here; meaningless
    // until the first press, and read only while a button is down.
    int lastButton = -1;
    bool buttonDown = false;
    // Pointer position at the previous motion event, in GLUT window pixels
    // (origin top left, y down); (0, 0) until the first.
    int lastPointerX = 0;
    int lastPointerY = 0;
    // Index into `cloths` of the cloth the palette acts on.
    int selectedCloth = 0;
    // Where the window was asked to open; the palette opens beside it.
    WindowPlacement startPlacement;

    // The palette's widgets, owned by the palette; the receivers tell the
    // sender of a message by comparing with these.
    glow::GlowLabeledSliderWidget* dampingSlider = nullptr;
    glow::GlowLabeledSliderWidget* massSlider = nullptr;
    glow::GlowPushButtonWidget* loadTextureButton = nullptr;
    glow::GlowPushButtonWidget* createForceButton = nullptr;
    glow::GlowLabeledPopupMenuWidget* texturePopup = nullptr;
    glow::GlowLabeledSliderWidget* zoomSlider = nullptr;
    glow::GlowLabeledSliderWidget* radiusSlider = nullptr;
    glow::GlowLabeledSliderWidget* ballXSlider = nullptr;
    glow::GlowLabeledSliderWidget* ballYSlider = nullptr;
    glow::GlowLabeledSliderWidget* ballZSlider = nullptr;
    glow::GlowCheckBoxWidget* negativeXBox = nullptr;
    glow::GlowCheckBoxWidget* negativeYBox = nullptr;
    glow::GlowCheckBoxWidget* negativeZBox = nullptr;

    // Every force panel in creation order; listed, not owned. A panel leaves
    // the list when its window is closed and the panel destroyed.
    std::vector<ForcePanel*> forcePanels;
    // The "Cloth Controls" window; owned.
    glow::GlowQuickPaletteWindow* palette = nullptr;
    // The ball, read by the collision and the drawing of the same frame. It
    // starts where the palette's ball sliders say: (1.00, 1.00, 1.00).
    float ballRadius = 1.0f;
    Vec3 ballCentre = Vec3(1.0f, 1.0f, 1.0f);
    // Owned.
    Camera* camera = nullptr;
    // What each frame leaves for the next: the lights are placed with the
    // previous frame's camera, the cloth lit with the material the ball left.
    CarriedSceneState carriedState;
    // The cloth arrays and the ball's list, kept from frame to frame.
    SceneDrawBuffers drawBuffers;
    // Owned; stepped and drawn in this order.
    std::vector<Cloth*> cloths;
    // The default texture loaded at the first frame and is the menu's first
    // item.
    bool defaultTextureListed = false;
    // The file "Load Texture" loaded last, as the dialog gave it; empty until
    // one is.
    std::string lastLoadedTexture;
    // What "Load Texture" waits for: the open-file dialog (opened in the
    // folder of the last texture loaded), the load, a failure's message.
    LoadTextureWaits& loadTextureWaits;
    // The files the "Texture :" menu lists, and their items' names.
    TextureMenuNames textureNames;
    // A recording or a replay of this session, or none; not owned.
    SessionDriver* session = nullptr;

  protected:
    void onEndPaint() override;
    void onReshape(int width, int height) override;
    void onMouseDown(int button, int x, int y, int modifiers) override;
    void onMouseUp(int button, int x, int y, int modifiers) override;
    void onMouseMotion(int x, int y) override;
    void onMouseDrag(int x, int y) override;
};
