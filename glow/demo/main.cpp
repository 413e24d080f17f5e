// glow-demo: one palette with one widget of every kind, and a plain canvas
// window. Prints one line per message or canvas event on stdout, flushed, and
// the widget rectangles at start ("layout ..."), for the live tests. With
// --busy=FILE the push button starts a job with the busy cursor: a worker
// thread that waits until FILE exists, then removes it.

#include <GL/glut.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "glow/glow.h"
#include "glow/modal.h"

namespace {

void say(const char* format, auto... args) {
    std::printf(format, args...);
    std::putchar('\n');
    std::fflush(stdout);
}

void sayRect(const char* name, const glow::GlowRect& r) {
    say("layout %s %d %d %d %d", name, r.x, r.y, r.width, r.height);
}

// A plain window: mouse buttons, drag and passive motion but no keyboard.
// Closing it prints a line and deletes the object; the program goes on.
class Canvas : public glow::GlowWindow {
  public:
    Canvas()
        : GlowWindow("glow demo canvas", 400, 0, 200, 150, GLUT_DOUBLE | GLUT_RGBA,
                     glow::Glow::mouseEvents | glow::Glow::dragEvents | glow::Glow::motionEvents |
                         glow::Glow::menuEvents) {}
    ~Canvas() override { say("canvas destroyed"); }

  protected:
    void onEndPaint() override {
        glClearColor(0.2f, 0.2f, 0.4f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void onMouseDown(int button, int x, int y, int) override { say("down %d %d %d", button, x, y); }
    void onMouseUp(int button, int x, int y, int) override { say("up %d %d %d", button, x, y); }
    void onMouseDrag(int x, int y) override { say("drag %d %d", x, y); }
    void onKeyboard(unsigned char key, int, int, int) override { say("key %d", key); }
    void onClose() override {
        say("canvas closed");
        delete this;
    }
};

// Waits on a worker until the file exists; "busy done" once it is joined.
class BusyJob : public glow::GlowJob {
  public:
    explicit BusyJob(const std::string& file)
        : worker_([this, file] {
              constexpr auto poll = std::chrono::milliseconds(20);
              while (!std::filesystem::exists(file)) {
                  if (stop_)
                      return;
                  std::this_thread::sleep_for(poll);
              }
              std::filesystem::remove(file);
              done_ = true;
          }) {}
    // Ended early (the program closing), the worker stops waiting.
    ~BusyJob() override {
        stop_ = true;
        worker_.join();
    }
    bool advance() override {
        if (!done_)
            return false;
        say("busy done");
        return true;
    }
    bool busy() const override { return true; }

  private:
    std::atomic<bool> done_ = false;
    std::atomic<bool> stop_ = false;
    std::thread worker_;
};

class Demo : public glow::GlowQuickPaletteWindow,
             public glow::TReceiver<const glow::GlowSliderMessage&>,
             public glow::TReceiver<const glow::GlowCheckBoxMessage&>,
             public glow::TReceiver<const glow::GlowPushButtonMessage&>,
             public glow::TReceiver<const glow::GlowPopupMenuMessage&> {
  public:
    Demo() : GlowQuickPaletteWindow("glow demo", 0, 0) {
        using glow::GlowLabeledSliderWidget;
        addLabel("glow demo\none widget of every kind");
        slider_ = addSlider(0.1, 10.0, 1.0, GlowLabeledSliderWidget::logarithmic, 1, "%.2f",
                            "Value:\n%.2f", this);
        glow::GlowQuickPanelWidget* panel =
            addPanel(glow::GlowQuickPanelWidget::etchedStyle, "Panel");
        box_ = panel->addCheckBox("Check box", glow::GlowCheckBoxWidget::off, this);
        linear_ = panel->addSlider(0.0, 100.0, 25.0, GlowLabeledSliderWidget::linear, 5, "%.0f",
                                   "Linear:\n%.0f", this);
        button_ = addPushButton("Push me", this);
        popup_ = addPopupMenu("Popup :", this);
        popup_->appendItem("First");
        popup_->appendItem("Second");
        popup_->appendItem("Third");
        pack();
        show();
        sayRect("slider", slider_->trackRect());
        sayRect("linear", linear_->trackRect());
        sayRect("checkbox", box_->rect());
        sayRect("button", button_->rect());
        sayRect("popup", popup_->buttonRect());
        sayRect("palette", widgetRoot().rect());
    }

    void onMessage(const glow::GlowSliderMessage& m) override {
        say("%s %.9g", m.widget == slider_ ? "slider" : "linear", m.value);
    }
    void onMessage(const glow::GlowCheckBoxMessage& m) override { say("checkbox %d", m.state); }
    void onMessage(const glow::GlowPushButtonMessage&) override {
        say("button");
        if (busyFile.empty())
            return;
        glow::startJob(std::make_unique<BusyJob>(busyFile));
    }
    // The file that ends the push button's modal wait; none when empty.
    std::string busyFile;
    void onMessage(const glow::GlowPopupMenuMessage& m) override {
        say("popup %s", m.widget->currentItemText().c_str());
    }

  private:
    glow::GlowLabeledSliderWidget* slider_;
    glow::GlowLabeledSliderWidget* linear_;
    glow::GlowCheckBoxWidget* box_;
    glow::GlowPushButtonWidget* button_;
    glow::GlowLabeledPopupMenuWidget* popup_;
};

} // namespace

int main(int argc, char** argv) {
    glow::Glow::init(argc, argv);
    constexpr const char* busyOption = "--busy=";
    Demo* demo = new Demo;
    if (argc == 2 && std::strncmp(argv[1], busyOption, std::strlen(busyOption)) == 0)
        demo->busyFile = argv[1] + std::strlen(busyOption);
    new Canvas;
    glow::Glow::mainLoop();
}
