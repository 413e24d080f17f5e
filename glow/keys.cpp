#include "glow/keys.h"

#include <GL/freeglut.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace glow {

namespace {
constexpr unsigned char tabKey = '\t';
constexpr unsigned char returnKey = '\r';
constexpr unsigned char escapeKey = 27;
} // namespace

std::optional<GlowKey> keyFromGlut(unsigned char key, int modifiers) {
    switch (key) {
    case tabKey:
        return (modifiers & GLUT_ACTIVE_SHIFT) != 0 ? GlowKey::backTab : GlowKey::tab;
    case ' ':
        return GlowKey::space;
    case returnKey:
        return GlowKey::enter;
    case escapeKey:
        return GlowKey::escape;
    default:
        return std::nullopt;
    }
}

std::optional<GlowKey> keyFromGlutSpecial(int key) {
    switch (key) {
    case GLUT_KEY_LEFT:
        return GlowKey::left;
    case GLUT_KEY_RIGHT:
        return GlowKey::right;
    case GLUT_KEY_UP:
        return GlowKey::up;
    case GLUT_KEY_DOWN:
        return GlowKey::down;
    case GLUT_KEY_PAGE_UP:
        return GlowKey::pageUp;
    case GLUT_KEY_PAGE_DOWN:
        return GlowKey::pageDown;
    case GLUT_KEY_HOME:
        return GlowKey::home;
    case GLUT_KEY_END:
        return GlowKey::end;
    default:
        return std::nullopt;
    }
}

void bindBackTab(Display* display) {
    static const unsigned char tab[] = {tabKey};
    // With no modifiers listed: XKB's lookup spends the Shift that chose
    // ISO_Left_Tab on it. (A list of modifiers would have libX11 take its
    // display lock twice and hang.)
    XRebindKeysym(display, XK_ISO_Left_Tab, nullptr, 0, tab, 1);
}

} // namespace glow
