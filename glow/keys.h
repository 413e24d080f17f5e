#pragma once
// The keys the widgets act on, apart from how GLUT reports them.

#include <optional>

struct _XDisplay; // Xlib's Display

namespace glow {

enum class GlowKey {
    tab,
    backTab, // Shift+Tab
    left,
    right,
    up,
    down,
    pageUp,
    pageDown,
    home,
    end,
    space,
    enter,
    escape,
};

// From GLUT's keyboard callback (an ASCII key and GLUT_ACTIVE_* modifiers)
// and its special-key callback; nothing for a key the widgets ignore.
std::optional<GlowKey> keyFromGlut(unsigned char key, int modifiers);
std::optional<GlowKey> keyFromGlutSpecial(int key);

// GLUT reports Shift+Tab (the key ISO_Left_Tab) as no key at all, as the X
// library gives no text for it; bound to "\t" on GLUT's display it arrives
// as Tab with Shift held. Once, at start.
void bindBackTab(_XDisplay* display);

} // namespace glow
