#pragma once
// The popup's menu: a window of glow's own, drawn with the widgets' text
// (GLUT's menus draw Latin-1 bitmap text only). One menu is open at a time.
//
// It is an override-redirect window placed under the popup's button, inside
// the monitor that holds the button (XRandR), and it takes the pointer and
// the keyboard while it is open (X grabs), so that a press anywhere else
// closes it and keys reach it whichever window has the focus. The mouse works
// both ways: press on the button, drag to an item and release; or click the
// button, then click an item. Up, Down, Home, End, Page Up and Page Down
// choose, Return takes the chosen item, Escape closes; the wheel scrolls a
// menu taller than the monitor, and so does the pointer past its ends.
// Taking an item closes the menu, then calls the popup's chooseItem, which
// sends the popup's message.

#include "glow/geometry.h"
#include "glow/keys.h"

namespace glow {

class GlowWindow;
class GlowLabeledPopupMenuWidget;

// Opens the menu of `popup`, a widget of `owner`, under `buttonOnScreen`
// (screen pixels); a menu already open closes first.
void openPopupMenu(GlowWindow& owner, GlowLabeledPopupMenuWidget& popup,
                   const GlowRect& buttonOnScreen);
// Closes the open menu if it belongs to `owner` (a window going away).
void closePopupMenuOf(const GlowWindow& owner);
// Pointer input that reached another window of ours while a menu is open
// (window pixels of `from`): drags and releases go to the menu, a press
// closes it. False when no menu is open.
bool popupMenuPointer(const GlowWindow& from, int x, int y, bool release);
bool popupMenuPress();
// A key that reached another window while a menu is open goes to the menu;
// false when no menu is open.
bool popupMenuKey(GlowKey key);

} // namespace glow
