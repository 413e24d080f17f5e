#include "ui/force_panel.h"

#include <cstdio>

#include "render/scene_draw.h"
#include "ui/signed_slider.h"

namespace {

// Slider range of each force component; the middle tick stands for 0.1.
constexpr float kMinimumMagnitude = 0.01f;
constexpr float kMaximumMagnitude = 1.0f;
constexpr float kInitialMagnitude = kMinimumMagnitude;

} // namespace

int ForcePanel::panelCount = 0;

ForcePanel::ForcePanel(int x, int y) : glow::GlowQuickPaletteWindow("", x, y) {
    const int number = ++panelCount;
    enabled = true;
    force = Vec3(kInitialMagnitude, kInitialMagnitude, kInitialMagnitude);

    char title[48];
    std::snprintf(title, sizeof title, "Force %i Control Window", number);
    setTitle(title);

    using glow::GlowCheckBoxWidget;
    using glow::GlowLabeledSliderWidget;
    glow::GlowQuickPanelWidget* magnitude =
        addPanel(glow::GlowQuickPanelWidget::etchedStyle, "Magnitude");
    const auto addComponentSlider = [&](const char* labelTemplate) {
        return magnitude->addSlider(kMinimumMagnitude, kMaximumMagnitude, kInitialMagnitude,
                                    GlowLabeledSliderWidget::logarithmic, kMiddleTick, "%.2f",
                                    labelTemplate, this);
    };
    negativeXBox = magnitude->addCheckBox("NegativeX", GlowCheckBoxWidget::off, this);
    xSlider = addComponentSlider("X\n%.2f");
    negativeYBox = magnitude->addCheckBox("NegativeY", GlowCheckBoxWidget::off, this);
    ySlider = addComponentSlider("Y\n%.2f");
    negativeZBox = magnitude->addCheckBox("NegativeZ", GlowCheckBoxWidget::off, this);
    zSlider = addComponentSlider("Z\n%.2f");
    windBox = addCheckBox("Wind", GlowCheckBoxWidget::on, this);
    enabledBox = addCheckBox("Enabled", GlowCheckBoxWidget::on, this);

    pack();
    show();
}

ForcePanel::~ForcePanel() {
    if (onDestroyed) {
        onDestroyed(this);
    }
}

Vec3 ForcePanel::effectiveForce() const {
    return enabled ? force : Vec3();
}

FrameForce ForcePanel::frameForce() const {
    return FrameForce{effectiveForce(), windBox->state() != glow::GlowCheckBoxWidget::off};
}

// The whole vector is rewritten from the effective force, so on a disabled
// panel the two other components become 0. Sign times value is a double
// product, stored as float.
void ForcePanel::onMessage(const glow::GlowSliderMessage& message) {
    const Vec3 e = effectiveForce();
    if (message.widget == xSlider) {
        force = Vec3(static_cast<float>(signOf(negativeXBox) * message.value), e.y, e.z);
    } else if (message.widget == ySlider) {
        force = Vec3(e.x, static_cast<float>(signOf(negativeYBox) * message.value), e.z);
    } else if (message.widget == zSlider) {
        force = Vec3(e.x, e.y, static_cast<float>(signOf(negativeZBox) * message.value));
    }
}

// "Wind" and the sign boxes are read when needed; only "Enabled" is tracked.
void ForcePanel::onMessage(const glow::GlowCheckBoxMessage& message) {
    if (message.widget == enabledBox) {
        enabled = message.state != 0;
    }
}

// Deleted once the close event has been handled; the destructor takes the
// panel off its list, so no frame sees it again.
void ForcePanel::onClose() {
    deleteLater();
}

void ForcePanel::drawIndicators(const std::vector<ForcePanel*>& panels) {
    ForceLines lines;
    for (const ForcePanel* panel : panels) {
        lines.add(panel->force, panel->enabled);
    }
}
