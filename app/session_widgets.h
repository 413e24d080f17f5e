#pragma once
// How a session names the windows and widgets of a running program: the
// palette is window 0, the K-th open force panel (creation order) window K,
// and each widget has the name the session format gives it.

#include <string>
#include <string_view>

#include "glow/glow.h"
#include "record/session.h"

class ClothWindow;

struct SessionWidgetPlace {
    int window = -1; // -1: not a widget of the palette or of a force panel
    std::string_view name;
};

SessionWidgetPlace findSessionWidget(const ClothWindow& window, const glow::GlowWidget* widget);
// The widget with this name in this window; null when the window is not open.
glow::GlowWidget* sessionWidget(const ClothWindow& window, int windowIndex, std::string_view name);
// The palette (0) or the K-th force panel; null when there is none.
glow::GlowWindow* sessionWindow(const ClothWindow& window, int windowIndex);
// K for a force panel's window, -1 for any other window.
int forcePanelIndex(const ClothWindow& window, const glow::GlowWindow& panel);
// Every widget event of the session names a widget its window has, and one
// that sends that kind of message; false with "line N: ..." otherwise.
bool checkSessionWidgets(const Session& session, std::string& error);
