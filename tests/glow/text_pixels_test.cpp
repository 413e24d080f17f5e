// The toolkit's text as it reaches the screen: a real GL context ($DISPLAY,
// an Xvfb with Mesa) and the fonts installed (fonts-dejavu-core and a CJK
// font, fonts-wqy-microhei).
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// After gtest: Xlib defines None and Bool as macros.
#include <GL/glx.h>
#include <X11/Xatom.h>

#include "glow/dispatch.h"
#include "glow/painter.h"
#include "glow/panel.h"
#include "glow/window.h"

namespace {

constexpr int canvasWidth = 240;
constexpr int canvasHeight = 40;
constexpr glow::GlowColour white{255, 255, 255};

void initOnce() {
    static bool done = false;
    if (done)
        return;
    int argc = 1;
    char program[] = "veldrune-glow-text-pixels-tests";
    char* argv[] = {program, nullptr};
    glow::Glow::init(argc, argv);
    done = true;
}

struct Canvas : glow::GlowWindow {
    explicit Canvas(const char* title = "text")
        : GlowWindow(title, 0, 0, canvasWidth, canvasHeight, GLUT_DOUBLE | GLUT_RGBA, 0) {}
};

// The back buffer as grey levels, row 0 at the top.
struct Picture {
    std::vector<unsigned char> grey;
    unsigned char at(int x, int y) const { return grey[static_cast<size_t>(y * canvasWidth + x)]; }
    bool operator==(const Picture&) const = default;
};

template <class Draw> Picture paint(Draw draw) {
    initOnce();
    Canvas canvas;
    for (int i = 0; i < 5; ++i)
        glutMainLoopEvent();
    const glow::ScopedCurrentWindow guard(canvas);
    glow::GlowPainter painter;
    painter.begin(canvasWidth, canvasHeight);
    painter.clear(white);
    draw(painter);
    painter.end();
    Picture picture;
    std::vector<unsigned char> rows(static_cast<size_t>(canvasWidth * canvasHeight));
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, canvasWidth, canvasHeight, GL_GREEN, GL_UNSIGNED_BYTE, rows.data());
    for (int y = canvasHeight - 1; y >= 0; --y)
        picture.grey.insert(picture.grey.end(), rows.begin() + y * canvasWidth,
                            rows.begin() + (y + 1) * canvasWidth);
    return picture;
}

struct Box {
    int left = canvasWidth, top = canvasHeight, right = -1, bottom = -1; // inclusive
    bool empty() const { return right < 0; }
};

// Where the picture is not white.
Box ink(const Picture& p) {
    Box b;
    for (int y = 0; y < canvasHeight; ++y) {
        for (int x = 0; x < canvasWidth; ++x) {
            if (p.at(x, y) == 255)
                continue;
            b.left = std::min(b.left, x);
            b.right = std::max(b.right, x);
            b.top = std::min(b.top, y);
            b.bottom = std::max(b.bottom, y);
        }
    }
    return b;
}

// Latin, CJK from the fallback font, mixed, and a combining mark: each
// draws, in shades (anti-aliased), inside the line's box as measured, so
// that layout and ellipsis match what shows.
TEST(TextPixels, InkStaysInsideTheMeasuredLine) {
    constexpr int x = 6, top = 10;
    for (const char* line : {"Load Texture", "\xE5\xB8\x83\xE6\x96\x99", // 布料
                             "\xE5\xB8\x83\xE6\x96\x99.jpg", "Cafe\xCC\x81 \xC3\xBC"}) {
        int measured = 0, lineHeight = 0;
        const Picture p = paint([&](glow::GlowPainter& painter) {
            measured = painter.metrics().textWidth(line);
            lineHeight = painter.metrics().lineHeight();
            painter.text(x, top, line, glow::colours::text);
        });
        const Box b = ink(p);
        ASSERT_FALSE(b.empty()) << line;
        EXPECT_GE(b.left, x - 1) << line;
        EXPECT_LE(b.right, x + measured) << line;
        EXPECT_GT(b.right - b.left, measured / 2) << line;
        EXPECT_GE(b.top, top) << line;
        EXPECT_LT(b.bottom, top + lineHeight) << line;
        const bool shaded = std::any_of(p.grey.begin(), p.grey.end(),
                                        [](unsigned char g) { return g > 40 && g < 215; });
        EXPECT_TRUE(shaded) << line;
    }
}

// The popup's button shows a CJK name as itself, not as the "??" that a
// Latin-1 font made of it.
TEST(TextPixels, PopupButtonShowsCjkNames) {
    const auto button = [](const char* item) {
        return paint([&](glow::GlowPainter& painter) {
            glow::GlowWidgetRoot root;
            root.addPopupMenu("Texture :", nullptr)->appendItem(item);
            root.pack(painter.metrics());
            root.paint(painter);
        });
    };
    const Picture cjk = button("\xE5\xB8\x83\xE6\x96\x99.jpg"); // 布料.jpg
    const Picture marks = button("??.jpg");
    EXPECT_FALSE(ink(cjk).empty());
    EXPECT_NE(cjk, marks);
}

// More glyphs than the atlas holds: it is emptied and filled again, so a
// line of glyphs not drawn before still shows, and one drawn before the
// atlas filled up looks as it did.
TEST(TextPixels, AFullAtlasStartsAgain) {
    const std::string seen = "\xE5\xB8\x83\xE6\x96\x99.jpg"; // 布料.jpg
    const std::string unseen = "\xE3\x81\x8B\xE3\x81\xAA";   // かな
    const auto draw = [](const std::string& line) {
        return
            [&line](glow::GlowPainter& painter) { painter.text(6, 10, line, glow::colours::text); };
    };
    const Picture before = paint(draw(seen));
    int unseenWidth = 0;
    const Picture flooded = paint([&](glow::GlowPainter& painter) {
        // CJK ideographs from U+4E00 on, 4000 of them, a line of 40 at a time.
        constexpr char32_t first = 0x4E00;
        constexpr int count = 4000, perLine = 40;
        for (int start = 0; start < count; start += perLine) {
            std::string many;
            for (char32_t c = first + start; c < first + start + perLine; ++c) {
                many += static_cast<char>(0xE0 | (c >> 12));
                many += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                many += static_cast<char>(0x80 | (c & 0x3F));
            }
            painter.text(0, 0, many, glow::colours::text);
        }
        painter.clear(white);
        unseenWidth = painter.metrics().textWidth(unseen);
        draw(unseen)(painter);
    });
    const Box b = ink(flooded);
    ASSERT_FALSE(b.empty());
    EXPECT_GT(b.right - b.left, unseenWidth / 2);
    EXPECT_EQ(paint(draw(seen)), before);
}

// An X property of the window as its type's name and its bytes.
std::pair<std::string, std::string> property(const glow::GlowWindow& w, const char* name) {
    Display* display = glXGetCurrentDisplay();
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    constexpr long longest = 1024;
    XGetWindowProperty(display, glow::glowNativeWindow(w.windowNumber()),
                       XInternAtom(display, name, False), 0, longest, False, AnyPropertyType, &type,
                       &format, &items, &after, &data);
    std::string bytes(reinterpret_cast<char*>(data), data ? items : 0);
    if (data)
        XFree(data);
    char* typeName = type ? XGetAtomName(display, type) : nullptr;
    std::string typeText = typeName ? typeName : "";
    if (typeName)
        XFree(typeName);
    return {typeText, bytes};
}

// Titles reach the desktop whole, in UTF-8, at creation and when changed;
// the older WM_NAME keeps the Latin-1 it can carry.
TEST(WindowTitle, GoesOutInUtf8) {
    initOnce();
    const std::string cjk = "\xE5\xB8\x83\xE6\x96\x99 Controls"; // 布料
    Canvas window(cjk.c_str());
    const std::pair<std::string, std::string> utf8{"UTF8_STRING", cjk};
    EXPECT_EQ(property(window, "_NET_WM_NAME"), utf8);
    EXPECT_EQ(property(window, "_NET_WM_ICON_NAME"), utf8);
    window.setTitle("Force 1 \xC3\xBC");
    EXPECT_EQ(property(window, "_NET_WM_NAME").second, "Force 1 \xC3\xBC");
    const std::pair<std::string, std::string> latin1{"STRING", "Force 1 \xFC"};
    EXPECT_EQ(property(window, "WM_NAME"), latin1);
}

} // namespace
