/*
 * Translates both ways between a widget's pointer in the running program and the window index and
 * name a session uses for it. Two constant tables, one for the palette and one shared by the force
 * panels, hold the names and event kinds, and the lookups scan them from the top. Panel indices
 * come from the window's current panel list on each call, so nothing is cached. The session check
 * reads only the tables and the events, so it needs no window.
 */
#include "app/session_widgets.h"

#include "app/cloth_window.h"
#include "ui/force_panel.h"

namespace {

// A recorded widget: its name in a session, the kind of event its messages
// are recorded as, and where the window keeps it.
template <typename Owner> struct RecordedWidget {
    std::string_view name;
    SessionEventKind kind;
    // A function rather than a member pointer: fields of different widget types could not share
    // one member pointer type in a table.
    glow::GlowWidget* (*member)(const Owner&);
};

// Instantiated once for each field named in a table; the return converts the field's own pointer
// type to the base GlowWidget*.
template <auto Member, typename Owner> glow::GlowWidget* memberOf(const Owner& owner) {
    return owner.*Member;
}

using K = SessionEventKind;
using W = ClothWindow;
using P = ForcePanel;

// In the order the windows build them.
constexpr RecordedWidget<ClothWindow> kPaletteWidgets[] = {
    {"zoom", K::Slider, memberOf<&W::zoomSlider>},
    {"damping", K::Slider, memberOf<&W::dampingSlider>},
    {"mass", K::Slider, memberOf<&W::massSlider>},
    {"radius", K::Slider, memberOf<&W::radiusSlider>},
    {"negative-x", K::Check, memberOf<&W::negativeXBox>},
    {"ball-x", K::Slider, memberOf<&W::ballXSlider>},
    {"negative-y", K::Check, memberOf<&W::negativeYBox>},
    {"ball-y", K::Slider, memberOf<&W::ballYSlider>},
    {"negative-z", K::Check, memberOf<&W::negativeZBox>},
    {"ball-z", K::Slider, memberOf<&W::ballZSlider>},
    {"load-texture", K::Button, memberOf<&W::loadTextureButton>},
    {"texture", K::Popup, memberOf<&W::texturePopup>},
    {"create-force", K::Button, memberOf<&W::createForceButton>},
};

// Some names, such as negative-x, are in both tables, so a name identifies a widget only together
// with its window index.
constexpr RecordedWidget<ForcePanel> kPanelWidgets[] = {
    {"negative-x", K::Check, memberOf<&P::negativeXBox>},
    {"x", K::Slider, memberOf<&P::xSlider>},
    {"negative-y", K::Check, memberOf<&P::negativeYBox>},
    {"y", K::Slider, memberOf<&P::ySlider>},
    {"negative-z", K::Check, memberOf<&P::negativeZBox>},
    {"z", K::Slider, memberOf<&P::zSlider>},
    {"wind", K::Check, memberOf<&P::windBox>},
    {"enabled", K::Check, memberOf<&P::enabledBox>},
};

// Compares addresses, reading the fields of this owner at call time, so one table serves every
// panel. An empty result can mean "no match" because no entry has an empty name.
template <typename Owner, std::size_t N>
std::string_view nameIn(const RecordedWidget<Owner> (&table)[N], const Owner& owner,
                        const glow::GlowWidget* widget) {
    for (const RecordedWidget<Owner>& entry : table) {
        if (entry.member(owner) == widget) {
            return entry.name;
        }
    }
    return {};
}

// The result points into a constant table, so it stays valid for the whole run.
template <typename Owner, std::size_t N>
const RecordedWidget<Owner>* entryIn(const RecordedWidget<Owner> (&table)[N],
                                     std::string_view name) {
    for (const RecordedWidget<Owner>& entry : table) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

SessionWidgetPlace findSessionWidget(const ClothWindow& window, const glow::GlowWidget* widget) {
    std::string_view name = nameIn(kPaletteWidgets, window, widget);
    if (!name.empty()) {
        return {0, name};
    }
    // Panels are tried once the palette has no match. A widget of forcePanels[1] gives window 2,
    // since 0 is the palette's.
    for (std::size_t k = 0; k < window.forcePanels.size(); ++k) {
        name = nameIn(kPanelWidgets, *window.forcePanels[k], widget);
        if (!name.empty()) {
            return {static_cast<int>(k) + 1, name};
        }
    }
    return {};
}

glow::GlowWidget* sessionWidget(const ClothWindow& window, int windowIndex, std::string_view name) {
    if (windowIndex == 0) {
        const auto* entry = entryIn(kPaletteWidgets, name);
        return entry == nullptr ? nullptr : entry->member(window);
    }
    // Must come before the subtraction below: with two panels open, 1 and 2 pass, while -1 and 3
    // give null.
    if (windowIndex < 1 || static_cast<std::size_t>(windowIndex) > window.forcePanels.size()) {
        return nullptr;
    }
    const auto* entry = entryIn(kPanelWidgets, name);
    return entry == nullptr
               ? nullptr
               : entry->member(*window.forcePanels[static_cast<std::size_t>(windowIndex) - 1]);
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

// The number is the panel's present place in the list, not a lasting identifier.
int forcePanelIndex(const ClothWindow& window, const glow::GlowWindow& panel) {
    for (std::size_t k = 0; k < window.forcePanels.size(); ++k) {
        if (static_cast<const glow::GlowWindow*>(window.forcePanels[k]) == &panel) {
            return static_cast<int>(k) + 1;
        }
    }
    return -1;
}

// Stops at the first faulty event and leaves `error` untouched on success. Whether a numbered
// panel is open is not tested here; sessionWidget answers that with null.
bool checkSessionWidgets(const Session& session, std::string& error) {
    for (const SessionEvent& event : session.events) {
        const bool widgetEvent = event.kind == K::Slider || event.kind == K::Check ||
                                 event.kind == K::Button || event.kind == K::Popup;
        if (!widgetEvent) {
            continue;
        }
        const std::string line = "line " + std::to_string(event.line) + ": ";
        // Only the table for the event's window is searched, so at most one pointer is set. A
        // slider event for "zoom" in window 2 leaves both null and is reported as unknown in
        // panel2.
        const auto* palette = event.window == 0 ? entryIn(kPaletteWidgets, event.widget) : nullptr;
        const auto* panel = event.window != 0 ? entryIn(kPanelWidgets, event.widget) : nullptr;
        if (palette == nullptr && panel == nullptr) {
            error = line + "unknown widget '" + event.widget + "' in " +
                    (event.window == 0 ? std::string("palette")
                                       : "panel" + std::to_string(event.window));
            return false;
        }
        if ((palette != nullptr ? palette->kind : panel->kind) != event.kind) {
            // The kind's word in the message is the formatted event's text up to its first space.
            const std::string text = formatSessionEvent(event);
            error = line + "widget '" + event.widget + "' sends no " +
                    text.substr(0, text.find(' ')) + " message";
            return false;
        }
    }
    return true;
}
