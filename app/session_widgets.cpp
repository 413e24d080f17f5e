#include "app/session_widgets.h"

#include <array>

#include "app/cloth_window.h"
#include "record/session.h"
#include "ui/force_panel.h"

namespace {

constexpr std::size_t kPaletteWidgets = 13;
constexpr std::size_t kPanelWidgets = 8;

// In the order of the format's name tables.
std::array<glow::GlowWidget*, kPaletteWidgets> paletteWidgets(const ClothWindow& w) {
    return {w.zoomSlider,       w.dampingSlider, w.massSlider,        w.radiusSlider,
            w.negativeXBox,     w.ballXSlider,   w.negativeYBox,      w.ballYSlider,
            w.negativeZBox,     w.ballZSlider,   w.loadTextureButton, w.texturePopup,
            w.createForceButton};
}

std::array<glow::GlowWidget*, kPanelWidgets> panelWidgets(const ForcePanel& p) {
    return {p.negativeXBox, p.xSlider, p.negativeYBox, p.ySlider,
            p.negativeZBox, p.zSlider, p.windBox,      p.enabledBox};
}

template <std::size_t N>
std::string_view nameIn(const std::array<glow::GlowWidget*, N>& widgets,
                        const std::vector<SessionWidgetName>& names,
                        const glow::GlowWidget* widget) {
    static_assert(N > 0);
    for (std::size_t i = 0; i < N && i < names.size(); ++i) {
        if (widgets[i] == widget) {
            return names[i].name;
        }
    }
    return {};
}

template <std::size_t N>
glow::GlowWidget* widgetIn(const std::array<glow::GlowWidget*, N>& widgets,
                           const std::vector<SessionWidgetName>& names, std::string_view name) {
    for (std::size_t i = 0; i < N && i < names.size(); ++i) {
        if (names[i].name == name) {
            return widgets[i];
        }
    }
    return nullptr;
}

} // namespace

SessionWidgetPlace findSessionWidget(const ClothWindow& window, const glow::GlowWidget* widget) {
    std::string_view name = nameIn(paletteWidgets(window), paletteWidgetNames(), widget);
    if (!name.empty()) {
        return {0, name};
    }
    for (std::size_t k = 0; k < window.forcePanels.size(); ++k) {
        name = nameIn(panelWidgets(*window.forcePanels[k]), panelWidgetNames(), widget);
        if (!name.empty()) {
            return {static_cast<int>(k) + 1, name};
        }
    }
    return {};
}

glow::GlowWidget* sessionWidget(const ClothWindow& window, int windowIndex, std::string_view name) {
    if (windowIndex == 0) {
        return widgetIn(paletteWidgets(window), paletteWidgetNames(), name);
    }
    if (windowIndex < 1 || static_cast<std::size_t>(windowIndex) > window.forcePanels.size()) {
        return nullptr;
    }
    return widgetIn(panelWidgets(*window.forcePanels[static_cast<std::size_t>(windowIndex) - 1]),
                    panelWidgetNames(), name);
}

glow::GlowWindow* sessionWindow(const ClothWindow& window, int windowIndex) {
    if (windowIndex == 0) {
        return window.palette;
    }
    if (windowIndex < 1 || static_cast<std::size_t>(windowIndex) > window.forcePanels.size()) {
        return nullptr;
    }
    return window.forcePanels[static_cast<std::size_t>(windowIndex) - 1];
}

int forcePanelIndex(const ClothWindow& window, const glow::GlowWindow& panel) {
    for (std::size_t k = 0; k < window.forcePanels.size(); ++k) {
        if (static_cast<const glow::GlowWindow*>(window.forcePanels[k]) == &panel) {
            return static_cast<int>(k) + 1;
        }
    }
    return -1;
}
