// Toolkit pieces that need a real GL context and GLUT: run with $DISPLAY set
// (an Xvfb with Mesa).
#include <GL/freeglut.h>
#include <gtest/gtest.h>

// After gtest: Xlib defines None and Bool as macros.
#include <GL/glx.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "glow/dispatch.h"
#include "glow/endings.h"
#include "glow/input_tap.h"
#include "glow/modal.h"
#include "glow/painter.h"
#include "glow/palette.h"
#include "glow/window.h"
#include "glow/x_errors.h"

namespace {

constexpr int size = 64;

void initOnce() {
    static bool done = false;
    if (done)
        return;
    int argc = 1;
    char program[] = "veldrune-glow-gl-tests";
    char* argv[] = {program, nullptr};
    glow::Glow::init(argc, argv);
    done = true;
}

void runEvents(int turns = 5) {
    for (int i = 0; i < turns; ++i)
        glutMainLoopEvent();
}

// Runs the loop until the window has painted more than `paints` times (a new
// window paints once the X server has mapped it).
void runUntilPainted(const glow::GlowWindow& w, unsigned long paints = 0) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (w.paintCount() <= paints && std::chrono::steady_clock::now() < limit)
        glutMainLoopEvent();
}

struct Probe : glow::GlowWindow {
    explicit Probe(const char* title = "probe", int x = 0)
        : GlowWindow(title, x, 0, size, size, GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH,
                     glow::Glow::mouseEvents) {}
    ~Probe() override { *destroyed = true; }
    void onBeginPaint() override { calls.push_back("begin"); }
    void onEndPaint() override {
        calls.push_back("end");
        if (deleteInPaint)
            deleteLater();
    }
    void onReshape(int w, int h) override {
        calls.push_back("reshape " + std::to_string(w) + "x" + std::to_string(h));
    }
    std::vector<std::string> calls;
    bool deleteInPaint = false;
    bool ownFlag = false;
    bool* destroyed = &ownFlag;
};

std::array<GLfloat, 16> matrix(GLenum which) {
    std::array<GLfloat, 16> m{};
    glGetFloatv(which, m.data());
    return m;
}

// Whatever the painter changes, end() puts back: a window's own drawing
// (lighting, depth, textures, matrices) must not notice the widgets.
TEST(Painter, RestoresTheStateItChanges) {
    initOnce();
    Probe window;
    glow::ScopedCurrentWindow guard(window);
    const GLenum caps[] = {GL_LIGHTING,       GL_DEPTH_TEST, GL_TEXTURE_2D,
                           GL_COLOR_MATERIAL, GL_CULL_FACE,  GL_BLEND};
    for (GLenum cap : caps)
        glEnable(cap);
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    glClearColor(0.2f, 0.2f, 0.4f, 0.5f);
    glViewport(1, 2, 30, 40);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glScalef(2, 3, 4);
    const auto modelview = matrix(GL_MODELVIEW_MATRIX);
    const auto projection = matrix(GL_PROJECTION_MATRIX);

    glow::GlowPainter painter;
    painter.begin(size, size);
    painter.clear(glow::colours::face);
    painter.fillRect({2, 2, 10, 10}, glow::colours::thumb);
    painter.bevel({4, 4, 20, 10}, true);
    painter.etchedRect({1, 20, 40, 20});
    painter.arrowDown({30, 30, 9, 5}, glow::colours::text);
    painter.text(3, 40, "Zoom: 10", glow::colours::text);
    painter.end();

    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    for (GLenum cap : caps)
        EXPECT_TRUE(glIsEnabled(cap)) << cap;
    GLfloat colour[4], clear[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(colour[0], 0.25f);
    EXPECT_EQ(colour[2], 0.75f);
    EXPECT_EQ(clear[2], 0.4f);
    GLint viewport[4], mode, depth;
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 1);
    EXPECT_EQ(viewport[3], 40);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_PROJECTION);
    EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), modelview);
    EXPECT_EQ(matrix(GL_PROJECTION_MATRIX), projection);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 0);
    for (GLenum cap : caps)
        glDisable(cap);
    // Run the drawing now: llvmpipe crashes if it first compiles it while the
    // process exits.
    glFinish();
}

// Rectangles cover exactly the pixels they name, with y growing downwards.
TEST(Painter, FillsExactPixels) {
    initOnce();
    Probe window;
    runEvents();
    glow::ScopedCurrentWindow guard(window);
    glow::GlowPainter painter;
    painter.begin(size, size);
    painter.clear({0, 0, 0});
    painter.fillRect({2, 3, 4, 5}, {255, 0, 0});
    painter.hline(10, 20, 30, {0, 255, 0});
    painter.end();
    std::vector<unsigned char> rgb(size * size * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size, size, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    // GL rows run bottom-up.
    auto at = [&](int x, int y) {
        const unsigned char* p = &rgb[static_cast<size_t>(((size - 1 - y) * size + x) * 3)];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 10; ++x) {
            bool inside = x >= 2 && x < 6 && y >= 3 && y < 8;
            EXPECT_EQ(at(x, y)[0], inside ? 255 : 0) << x << "," << y;
        }
    }
    EXPECT_EQ(at(9, 30)[1], 0);
    EXPECT_EQ(at(10, 30)[1], 255);
    EXPECT_EQ(at(19, 30)[1], 255);
    EXPECT_EQ(at(20, 30)[1], 0);
    EXPECT_EQ(at(15, 29)[1], 0);
    EXPECT_EQ(at(15, 31)[1], 0);
}

// Reshape comes first with the window's size; each display runs begin-paint
// then end-paint.
TEST(Window, HooksRunInOrder) {
    initOnce();
    Probe window;
    runEvents();
    ASSERT_GE(window.calls.size(), 3u);
    EXPECT_EQ(window.calls[0], "reshape 64x64");
    EXPECT_EQ(window.calls[1], "begin");
    EXPECT_EQ(window.calls[2], "end");
    EXPECT_EQ(window.width(), size);
    window.calls.clear();
    window.refresh();
    runEvents();
    EXPECT_EQ(window.calls, (std::vector<std::string>{"begin", "end"}));
}

// A job is advanced once inside startJob, then by the event loop between
// paints: windows go on painting while it runs and input is held. A job
// with nothing to wait for ends inside startJob; endJobs destroys a job that
// still runs.
TEST(Jobs, RunBetweenPaintsOfTheLoop) {
    initOnce();
    struct Counting : glow::GlowJob {
        Counting(Probe& painted, int paints, bool& gone)
            : window(painted), until(painted.paintCount() + paints), destroyed(gone) {}
        ~Counting() override { destroyed = true; }
        bool advance() override {
            ++advances;
            window.refresh();
            return window.paintCount() >= until;
        }
        bool busy() const override { return false; }
        Probe& window;
        unsigned long until;
        bool& destroyed;
        int advances = 0;
    };
    Probe window;
    runUntilPainted(window);

    bool destroyed = false;
    auto owned = std::make_unique<Counting>(window, 5, destroyed);
    Counting& job = *owned;
    glow::startJob(std::move(owned));
    EXPECT_EQ(job.advances, 1);
    EXPECT_TRUE(glow::jobRunning());
    EXPECT_TRUE(glow::inputHeld());
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!destroyed && std::chrono::steady_clock::now() < limit)
        glutMainLoopEvent();
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(glow::jobRunning());
    EXPECT_FALSE(glow::inputHeld());

    destroyed = false;
    glow::startJob(std::make_unique<Counting>(window, 0, destroyed));
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(glow::jobRunning());

    destroyed = false;
    glow::startJob(std::make_unique<Counting>(window, 1000, destroyed));
    EXPECT_TRUE(glow::jobRunning());
    glow::endJobs();
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(glow::jobRunning());
}

// A window may ask to be deleted from its own hook; GLUT's later callbacks
// for it (the redisplay still queued, the close) find nothing.
TEST(Window, DeleteLaterFromAHookIsSafe) {
    initOnce();
    bool destroyed = false;
    auto* window = new Probe;
    window->destroyed = &destroyed;
    window->deleteInPaint = true;
    int number = window->windowNumber();
    runEvents();
    EXPECT_TRUE(destroyed);
    glutPostWindowRedisplay(number);
    runEvents();
}

// Every window draws with the one context Glow::init made: a texture made
// with one window current exists for all of them. Windows deleted in any
// order leave the others painting, and a window made afterwards, even once
// all have gone, draws with the same context and its textures.
TEST(Window, OneContextOutlivesAnyOrderOfDeletion) {
    initOnce();
    std::vector<int> order = {0, 1, 2};
    do {
        // Side by side: GLUT paints no window that others hide completely.
        std::vector<std::unique_ptr<Probe>> windows;
        int x = 0;
        for (const char* title : {"first", "second", "third"}) {
            windows.push_back(std::make_unique<Probe>(title, x));
            x += 2 * size;
        }
        runEvents();
        GLuint texture = 0;
        {
            glow::ScopedCurrentWindow guard(*windows[1]);
            glGenTextures(1, &texture);
            glBindTexture(GL_TEXTURE_2D, texture);
            const unsigned char texel[4] = {255, 0, 0, 255};
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        }
        for (size_t step = 0; step < order.size(); ++step) {
            windows[static_cast<size_t>(order[step])].reset();
            runEvents();
            for (const auto& w : windows) {
                if (!w)
                    continue;
                const unsigned long paints = w->paintCount();
                w->refresh();
                runUntilPainted(*w, paints);
                EXPECT_GT(w->paintCount(), paints) << step;
            }
            Probe later("later", x);
            runUntilPainted(later);
            EXPECT_GT(later.paintCount(), 0u);
            glow::ScopedCurrentWindow guard(later);
            EXPECT_TRUE(glIsTexture(texture)) << step;
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

// The context's display mode is Glow::init's, whichever window comes first:
// a window asking for less (a palette's mode) still gets the depth buffer,
// and one asking for what the context lacks is refused by name.
TEST(Window, DisplayModeIsTheContexts) {
    initOnce();
    struct Plain : glow::GlowWindow {
        explicit Plain(unsigned mode) : GlowWindow("plain", 0, 0, size, size, mode, 0) {}
    };
    Plain palette(GLUT_DOUBLE | GLUT_RGBA);
    glow::ScopedCurrentWindow guard(palette);
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_GT(depthBits, 0);
    try {
        Plain stencil(GLUT_DOUBLE | GLUT_RGBA | GLUT_STENCIL);
        ADD_FAILURE() << "a stencil buffer the context lacks was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("\"plain\""), std::string::npos) << e.what();
    }
}

// Swapping a drawable of another context, as GLUT swaps its menus, is safe
// for drawables that are not X windows (X would end the process on an error
// about them); an unmanaged X window, as GLUT's menus are, gets an expose
// once for each new size so that GLUT draws it again.
TEST(Window, ForeignSwapsRedrawOnlyMenuWindows) {
    initOnce();
    Probe window;
    runEvents();
    glow::ScopedCurrentWindow guard(window);
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable ours = glXGetCurrentDrawable();
    const GLXContext sharedContext = glXGetCurrentContext();
    const int attributes[] = {GLX_DRAWABLE_TYPE,
                              GLX_WINDOW_BIT | GLX_PBUFFER_BIT,
                              GLX_RENDER_TYPE,
                              GLX_RGBA_BIT,
                              GLX_DOUBLEBUFFER,
                              True,
                              None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
    ASSERT_GT(count, 0);
    const GLXFBConfig config = configs[0];
    XFree(configs);
    const GLXContext foreign = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
    ASSERT_NE(foreign, nullptr);
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
    ASSERT_NE(visual, nullptr);
    XSetWindowAttributes set{};
    set.colormap = XCreateColormap(display, DefaultRootWindow(display), visual->visual, AllocNone);
    set.override_redirect = True;
    set.event_mask = ExposureMask;
    const Window menu = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 40, 30, 0,
                                      visual->depth, InputOutput, visual->visual,
                                      CWColormap | CWOverrideRedirect | CWEventMask, &set);
    XFree(visual);
    XMapWindow(display, menu);
    const GLXWindow glxWindow = glXCreateWindow(display, config, menu, nullptr);
    const int pbufferSize[] = {GLX_PBUFFER_WIDTH, 8, GLX_PBUFFER_HEIGHT, 8, None};
    const GLXPbuffer pbuffer = glXCreatePbuffer(display, config, pbufferSize);
    XSync(display, False);
    XEvent event;
    while (XCheckWindowEvent(display, menu, ExposureMask, &event)) {
    }

    for (GLXDrawable d : {GLXDrawable(pbuffer), GLXDrawable(glxWindow)}) {
        ASSERT_TRUE(glXMakeContextCurrent(display, d, d, foreign));
        glXSwapBuffers(display, d);
    }
    ASSERT_TRUE(glXMakeContextCurrent(display, menu, menu, foreign));
    glXSwapBuffers(display, menu);
    XSync(display, False);
    EXPECT_TRUE(XCheckWindowEvent(display, menu, ExposureMask, &event));
    glXSwapBuffers(display, menu);
    XSync(display, False);
    EXPECT_FALSE(XCheckWindowEvent(display, menu, ExposureMask, &event)) << "same size again";

    glXMakeContextCurrent(display, ours, ours, sharedContext);
    glXDestroyPbuffer(display, pbuffer);
    glXDestroyWindow(display, glxWindow);
    XDestroyWindow(display, menu);
    glXDestroyContext(display, foreign);
    XSync(display, False);
}

// A change right after a paint is not painted at once but is not lost: the
// palette paints it when its interval since the last paint is up.
TEST(Palette, ChangeSoonAfterAPaintIsPaintedLater) {
    initOnce();
    glow::GlowQuickPaletteWindow palette("palette");
    glow::GlowLabeledSliderWidget* slider = palette.addSlider(
        1, 100, 10, glow::GlowLabeledSliderWidget::logarithmic, 1, "%.0f", "Value:\n%.0f", nullptr);
    palette.pack();
    palette.show();
    runUntilPainted(palette);
    palette.refresh();
    const unsigned long painted = palette.paintCount();
    runUntilPainted(palette, painted);
    const unsigned long paints = palette.paintCount();
    const glow::GlowRect thumb = slider->thumbRect();
    slider->mouseDown(thumb.x + thumb.width / 2, thumb.y + 1);
    slider->mouseDrag(slider->trackRect().x, thumb.y + 1);
    slider->mouseUp(slider->trackRect().x, thumb.y + 1);
    runUntilPainted(palette, paints);
    EXPECT_GT(palette.paintCount(), paints);
}

TEST(Window, ScopedCurrentWindowRestores) {
    initOnce();
    Probe a("a"), b("b");
    glutSetWindow(a.windowNumber());
    {
        glow::ScopedCurrentWindow guard(b);
        EXPECT_EQ(glutGetWindow(), b.windowNumber());
    }
    EXPECT_EQ(glutGetWindow(), a.windowNumber());
}

} // namespace

namespace {

constexpr int kReported = 42;
// No client's resource: far above the ids any client is given.
constexpr Window kNoSuchWindow = 0x1ffffffe;

void exitReporting(glow::GlowFailure failure, const std::string& line) {
    std::fprintf(stderr, "failure %d: %s\n", static_cast<int>(failure), line.c_str());
    std::_Exit(kReported);
}

} // namespace

// A request that fails where nothing expects it is reported, naming the
// error, the request and the resource, and the program's handler ends the
// process; inside a trap the same failure is only counted. (In a process of
// its own: the handler ends it.)
TEST(XErrors, AnUnexpectedOneIsReportedNamingTheRequest) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            glow::setFailureHandler(exitReporting);
            initOnce();
            Display* display = glXGetCurrentDisplay();
            {
                glow::XErrorTrap trap(display);
                XDestroyWindow(display, kNoSuchWindow);
                if (!trap.failed())
                    std::_Exit(EXIT_FAILURE);
            }
            XDestroyWindow(display, kNoSuchWindow);
            XSync(display, False);
            std::_Exit(EXIT_SUCCESS);
        },
        testing::ExitedWithCode(kReported),
        "failure 3: X protocol error BadWindow \\(invalid Window parameter\\) from request "
        "X_DestroyWindow on resource 0x1ffffffe");
}
