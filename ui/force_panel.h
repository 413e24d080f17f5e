#pragma once

#include <functional>
#include <vector>

#include "glow/glow.h"
#include "physics/frame_step.h"
#include "physics/vec3.h"

// One user-made force source and its window: a vector set through three
// logarithmic sliders with a sign box each, a "Wind" box choosing between wind
// and a uniform force, and an "Enabled" box. The main window applies it to
// every cloth and draws it as a line from the origin in every frame.
class ForcePanel : public glow::GlowQuickPaletteWindow,
                   public glow::TReceiver<const glow::GlowSliderMessage&>,
                   public glow::TReceiver<const glow::GlowCheckBoxMessage&>,
                   public glow::TReceiver<const glow::GlowPushButtonMessage&> {
  public:
    // Panels made so far in this process; the newest panel's number.
    static int panelCount;

    // Set through the sliders; drawn as the indicator line.
    Vec3 force;
    bool enabled;
    glow::GlowLabeledSliderWidget* xSlider;
    glow::GlowLabeledSliderWidget* ySlider;
    glow::GlowLabeledSliderWidget* zSlider;
    glow::GlowCheckBoxWidget* enabledBox;
    glow::GlowCheckBoxWidget* windBox;
    glow::GlowCheckBoxWidget* negativeXBox;
    glow::GlowCheckBoxWidget* negativeYBox;
    glow::GlowCheckBoxWidget* negativeZBox;

    // Called from the destructor, so that whoever lists the panel can drop it
    // whichever way the panel goes (closed by the user or deleted).
    std::function<void(ForcePanel*)> onDestroyed;

    // Opens and shows the window "Force <n> Control Window".
    // Opens at x, y on the screen (-1, -1: where the window system puts it).
    explicit ForcePanel(int x = -1, int y = -1);
    ~ForcePanel() override;

    // `force` while enabled, (0, 0, 0) otherwise.
    Vec3 effectiveForce() const;
    // What the panel adds to every cloth this frame: the effective force, as
    // wind while the "Wind" box is on, as a force on every particle otherwise.
    FrameForce frameForce() const;
    // The panels' indicators, in list order: for each a line from the origin
    // to its `force` in the current model-view, red while enabled, grey
    // otherwise, all in one batch. Leaves colour white, texturing on and
    // colour material off; with no panel, changes nothing.
    static void drawIndicators(const std::vector<ForcePanel*>& panels);

  protected:
    void onMessage(const glow::GlowSliderMessage& message) override;
    void onMessage(const glow::GlowCheckBoxMessage& message) override;
    // The window manager closed the window: the panel goes with it.
    void onClose() override;
};
