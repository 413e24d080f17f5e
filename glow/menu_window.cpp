#include "glow/menu_window.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <vector>

#include "glow/dispatch.h"
#include "glow/font.h"
#include "glow/menu_layout.h"
#include "glow/painter.h"
#include "glow/popup.h"
#include "glow/toolkit.h"
#include "glow/toolkit_state.h"
#include "glow/window.h"

namespace glow {

namespace {

// What tools find the menu's window by (no window manager shows it).
constexpr const char* menuTitle = "glow menu";
constexpr unsigned menuEvents =
    Glow::mouseEvents | Glow::dragEvents | Glow::motionEvents | Glow::keyboardEvents;
// GLUT's numbers for the wheel, turned up and down, without a wheel callback.
constexpr int wheelUp = 3;
constexpr int wheelDown = 4;
constexpr int leftButton = 0;
constexpr GlowColour chosenFace{60, 100, 180};
constexpr GlowColour chosenText{255, 255, 255};
// Half the width of the marks that say the menu scrolls (pixels at scale 1).
constexpr int scrollMarkHalf = 4;

// The monitor that holds (x, y), else the first; the whole screen without
// XRandR's monitors.
GlowRect monitorAt(Display* display, int x, int y) {
    const int screen = DefaultScreen(display);
    GlowRect found{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, RootWindow(display, screen), True, &count);
    for (int i = 0; i < count; ++i) {
        const GlowRect r{monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height};
        const bool holds = r.contains(x, y);
        if (i == 0 || holds)
            found = r;
        if (holds)
            break;
    }
    if (monitors != nullptr)
        XRRFreeMonitors(monitors);
    return found;
}

class GlowMenuWindow;

// The toolkit's one open menu: always one of these.
GlowWindow*& openMenu() {
    return toolkit().openMenu;
}

class GlowMenuWindow final : public GlowWindow {
  public:
    GlowMenuWindow(GlowWindow& owner, GlowLabeledPopupMenuWidget& popup,
                   const GlowMenuLayout& layout)
        : GlowWindow(menuTitle, layout.window.x, layout.window.y, layout.window.width,
                     layout.window.height, GLUT_DOUBLE | GLUT_RGBA, menuEvents,
                     GlowGravity::NorthWest, GlowWindowKind::popupMenu),
          owner_(&owner), ownerNumber_(owner.windowNumber()), popup_(&popup), layout_(layout),
          choice_(popup.currentItem(), layout) {
        grab();
    }

    bool belongsTo(const GlowWindow& owner) const { return owner_ == &owner; }

    void close() {
        if (openMenu() == this)
            openMenu() = nullptr;
        Display* display = glXGetCurrentDisplay();
        if (display != nullptr) {
            XUngrabPointer(display, CurrentTime);
            XUngrabKeyboard(display, CurrentTime);
            XFlush(display);
        }
        deleteLater();
    }

    bool key(GlowKey key) {
        if (key == GlowKey::escape) {
            close();
            return true;
        }
        if (key == GlowKey::enter) {
            take(choice_.chosen);
            return true;
        }
        if (!choice_.key(key, layout_))
            return false;
        refresh();
        return true;
    }

  protected:
    void onBeginPaint() override {
        GlowPainter painter;
        painter.begin(width(), height());
        painter.clear(colours::face);
        const GlowTextMetrics& m = painter.metrics();
        const int b = layout_.border;
        for (int row = 0; row < layout_.visibleRows; ++row) {
            const int item = choice_.itemAtRow(row, layout_);
            if (item < 0)
                break;
            const GlowRect r{b, b + row * layout_.rowHeight, width() - 2 * b, layout_.rowHeight};
            const bool chosen = item == choice_.chosen;
            if (chosen)
                painter.fillRect(r, chosenFace);
            painter.text(r.x + layout_.paddingX, r.y + (r.height - m.lineHeight()) / 2,
                         layout_.texts[static_cast<size_t>(item)],
                         chosen ? chosenText : colours::text);
        }
        // Marks at the right end of the first and the last row while rows
        // lie above or below.
        const int last = layout_.visibleRows - 1;
        if (choice_.firstShown > 0)
            scrollMark(painter, b, true);
        if (choice_.itemAtRow(last, layout_) + 1 < static_cast<int>(layout_.texts.size()))
            scrollMark(painter, b + last * layout_.rowHeight, false);
        painter.bevel({0, 0, width(), height()}, true);
        painter.end();
    }

    void onMouseDown(int button, int x, int y, int) override {
        if (button == wheelUp || button == wheelDown) {
            choice_.scroll(button == wheelUp ? -1 : 1, layout_);
            refresh();
            return;
        }
        if (button == leftButton && !GlowRect{0, 0, width(), height()}.contains(x, y))
            close();
    }

    void onMouseUp(int button, int x, int y, int) override {
        if (button != leftButton)
            return;
        // The release of the press that opened the menu, where it was
        // pressed: a click on the button, which leaves the menu open.
        const bool openingClick = awaitingRelease_ && !moved_;
        awaitingRelease_ = false;
        if (openingClick)
            return;
        const int item = choice_.itemAtRow(layout_.rowAt(x, y), layout_);
        if (item >= 0)
            take(item);
    }

    void onMouseMotion(int x, int y) override { follow(x, y); }
    void onMouseDrag(int x, int y) override { follow(x, y); }

    void onKeyboard(unsigned char k, int, int, int modifiers) override {
        if (const auto translated = keyFromGlut(k, modifiers))
            key(*translated);
    }
    void onSpecialKey(int k, int, int, int) override {
        if (const auto translated = keyFromGlutSpecial(k))
            key(*translated);
    }

    void onClose() override {
        if (openMenu() == this)
            openMenu() = nullptr;
        delete this;
    }

  private:
  public:
    // Pointer input that went to `from`, in its window pixels: the press that
    // opened the menu holds the pointer for the button's window until its
    // release (X refuses the menu's grab then; GLUT's windows take their
    // input through the X input extension), and the menu grabs it after.
    void pointerFrom(const GlowWindow& from, int x, int y, bool release) {
        const int menuX = x + from.screenX() - layout_.window.x;
        const int menuY = y + from.screenY() - layout_.window.y;
        if (!release) {
            follow(menuX, menuY);
            return;
        }
        onMouseUp(leftButton, menuX, menuY, 0);
        if (openMenu() == this)
            grab();
    }

  private:
    // A triangle pointing up or down in the right padding of the row at `top`.
    void scrollMark(GlowPainter& painter, int top, bool up) const {
        const int half = painter.metrics().px(scrollMarkHalf);
        const int x = width() - layout_.border - layout_.paddingX / 2 - half;
        const int y = top + (layout_.rowHeight - half) / 2;
        for (int row = 0; row < half; ++row) {
            const int inset = up ? half - 1 - row : row;
            painter.hline(x + inset, x + 2 * half - 1 - inset, y + row, colours::darkShadow);
        }
    }

    // The pointer and the keyboard come here until the menu closes. Whether
    // the left button is down now tells a press that opened the menu (its
    // release is still to come) from a key.
    void grab() {
        Display* display = glXGetCurrentDisplay();
        const Window window = glowNativeWindow(windowNumber());
        if (display == nullptr || window == 0)
            return;
        constexpr unsigned pointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
        grabbed_ = XGrabPointer(display, window, False, pointerEvents, GrabModeAsync, GrabModeAsync,
                                None, None, CurrentTime) == GrabSuccess;
        XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        Window root = 0;
        Window child = 0;
        int rootX = 0;
        int rootY = 0;
        int x = 0;
        int y = 0;
        unsigned mask = 0;
        XQueryPointer(display, window, &root, &child, &rootX, &rootY, &x, &y, &mask);
        awaitingRelease_ = (mask & Button1Mask) != 0;
    }

    void follow(int x, int y) {
        moved_ = true;
        const int before = choice_.firstShown;
        if (layout_.scrolls() && y < layout_.border)
            choice_.scroll(-1, layout_);
        else if (layout_.scrolls() && y >= height() - layout_.border)
            choice_.scroll(1, layout_);
        const int item = choice_.itemAtRow(layout_.rowAt(x, y), layout_);
        if ((item >= 0 && item != choice_.chosen) || before != choice_.firstShown) {
            if (item >= 0)
                choice_.chosen = item;
            refresh();
        }
    }

    // The owner may have gone while the menu was open; then nothing is sent.
    void take(int item) {
        GlowWindow* owner = glowFindWindow(ownerNumber_) == owner_ ? owner_ : nullptr;
        GlowLabeledPopupMenuWidget* popup = popup_;
        close();
        if (owner == nullptr || item < 0)
            return;
        ScopedCurrentWindow current(*owner);
        popup->chooseItem(item);
    }

    GlowWindow* owner_;
    int ownerNumber_;
    GlowLabeledPopupMenuWidget* popup_;
    GlowMenuLayout layout_;
    GlowMenuChoice choice_;
    bool awaitingRelease_ = false;
    bool moved_ = false;
    bool grabbed_ = false;
};

} // namespace

void openPopupMenu(GlowWindow& owner, GlowLabeledPopupMenuWidget& popup,
                   const GlowRect& buttonOnScreen) {
    if (auto* open = static_cast<GlowMenuWindow*>(openMenu()))
        open->close();
    if (popup.numItems() == 0)
        return;
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr)
        return;
    const GlowRect monitor = monitorAt(display, buttonOnScreen.x + buttonOnScreen.width / 2,
                                       buttonOnScreen.y + buttonOnScreen.height / 2);
    const GlowFontMetrics metrics;
    const GlowMenuLayout layout = layOutMenu(popup.items(), buttonOnScreen, monitor, metrics);
    ScopedCurrentWindow keep(owner);
    openMenu() = new GlowMenuWindow(owner, popup, layout);
}

void closePopupMenuOf(const GlowWindow& owner) {
    auto* open = static_cast<GlowMenuWindow*>(openMenu());
    if (open != nullptr && open->belongsTo(owner))
        open->close();
}

bool popupMenuPointer(const GlowWindow& from, int x, int y, bool release) {
    auto* open = static_cast<GlowMenuWindow*>(openMenu());
    if (open == nullptr)
        return false;
    open->pointerFrom(from, x, y, release);
    return true;
}

bool popupMenuPress() {
    auto* open = static_cast<GlowMenuWindow*>(openMenu());
    if (open == nullptr)
        return false;
    open->close();
    return true;
}

bool popupMenuKey(GlowKey key) {
    auto* open = static_cast<GlowMenuWindow*>(openMenu());
    if (open == nullptr)
        return false;
    open->key(key);
    return true;
}

} // namespace glow
