/*
 * Turns what reaches the window into session events and writes them in the order they arrive.
 * start() opens the file, hooks into the window and the input tap and writes the default texture;
 * from then on the tap's calls, the file dialog's and load's outcomes and afterFrame() each add a
 * line through write(). framesDone_ numbers them: input carries the number of the frame that
 * follows it, and that frame's own line carries the same one.
 */
#include "app/session_recorder.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "app/cloth_window.h"
#include "app/session_widgets.h"
#include "base/message.h"
#include "record/session_hash.h"
#include "render/texture_library.h"

namespace {

// A replay may run in another folder: files are recorded by absolute path
// (as they are when they exist; others as given).
std::string absolutePath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

} // namespace

SessionRecorder::SessionRecorder(std::string path, bool overwrite)
    : path_(std::move(path)), overwrite_(overwrite) {}

// The tap is cleared only while it is still this one, so a tap set later by another stays.
SessionRecorder::~SessionRecorder() {
    if (glow::inputTap() == this) {
        glow::setInputTap(nullptr);
    }
}

bool SessionRecorder::start(ClothWindow& window, std::string& error) {
    // Opened before anything is hooked up, so a failure leaves the window and the tap untouched.
    if (!writer_.open(path_, overwrite_, error)) {
        return false;
    }
    // Set before the tap, whose calls compare their window with it.
    window_ = &window;
    window.session = this;
    glow::setInputTap(this);
    started_ = std::chrono::steady_clock::now();

    // The cloth's first texture, so that a replay elsewhere uses the same file.
    SessionEvent texture = event(SessionEventKind::DefaultTexture);
    texture.text = absolutePath(window.cloths.front()->texturePath);
    std::string unreadable;
    // A file that cannot be hashed is written with ok false, and a replay then gives its cloth no
    // texture.
    texture.ok = hashFile(texture.text, texture.hash, unreadable);
    if (texture.ok) {
        // Keyed by the path the cloth holds, not the absolute one in the event, since the
        // picture's hash looks the file up by the cloth's path.
        textureFiles_[window.cloths.front()->texturePath] = texture.hash;
    }
    write(texture);

    return true;
}

SessionEvent SessionRecorder::event(SessionEventKind kind) {
    SessionEvent e;
    e.kind = kind;
    // Before any frame is done this is 1; a click after frame 7 gets 8.
    e.frame = framesDone_ + 1;
    return e;
}

void SessionRecorder::write(const SessionEvent& e) {
    writer_.write(e);
    // The user is told once, not again for every later event; the session itself goes on.
    if (!writer_.good() && !reportedFailure_) {
        reportedFailure_ = true;
        tellUser("the recording can no longer be written");
    }
}

// The dialog's answer is part of the session, with the content of the file.
void SessionRecorder::afterFileChoice(ClothWindow&, const std::string& chosen) {
    SessionEvent answer = event(SessionEventKind::Dialog);
    // An empty path is a cancelled dialog, written with ok false and no hash, so that a replay's
    // dialog is cancelled too.
    answer.ok = !chosen.empty();
    answer.text = answer.ok ? absolutePath(chosen) : chosen;
    std::string failure;
    if (answer.ok && !hashFile(chosen, answer.hash, failure)) {
        tellUser("cannot read " + printable(chosen) + " to record it: " + failure);
    } else if (answer.ok) {
        // What the cloth will show, should the load succeed.
        textureFiles_[chosen] = answer.hash;
    }
    write(answer);
}

// A load the user cancelled is recorded as a failure with its own reason.
void SessionRecorder::afterTextureLoad(ClothWindow&, const TextureLoadResult& result) {
    SessionEvent outcome = event(SessionEventKind::Load);
    // The id is 0 when no texture came of the load. A replay compares both this and the text with
    // its own load's.
    outcome.ok = result.id != 0;
    outcome.text = result.cancelled ? kCancelledLoadReason : result.failure;
    write(outcome);
}

void SessionRecorder::beforeFrame(ClothWindow&) {}

// Runs after drawing, so the hashes describe the frame just shown, with all input before it
// applied.
void SessionRecorder::afterFrame(ClothWindow& window) {
    SessionEvent frame = event(SessionEventKind::Frame);
    frame.hash = positionsHash(window);
    frame.hasPicture = true;
    frame.picture = pictureHash(window, window.camera->viewportWidth, window.camera->viewportHeight,
                                textureFiles_);
    frame.hasTime = true;
    // Microseconds since start(), on a clock that never goes back.
    frame.time = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                                std::chrono::steady_clock::now() - started_)
                                                .count());
    write(frame);
    // Only after the line is written, or the frame would carry the number of the next one.
    ++framesDone_;
}

void SessionRecorder::mouseButton(glow::GlowWindow& w, int button, bool down, int x, int y) {
    // Only the main window's pointer input is recorded here; the widgets of the other windows are
    // recorded by their messages.
    if (&w != window_) {
        return;
    }
    SessionEvent e = event(down ? SessionEventKind::Press : SessionEventKind::Release);
    e.button = button;
    e.x = x;
    e.y = y;
    write(e);
}

void SessionRecorder::mouseMotion(glow::GlowWindow& w, int x, int y, bool drag) {
    if (&w != window_) {
        return;
    }
    SessionEvent e = event(drag ? SessionEventKind::Drag : SessionEventKind::Motion);
    e.x = x;
    e.y = y;
    write(e);
}

void SessionRecorder::windowResized(glow::GlowWindow& w, int width, int height) {
    if (&w != window_) {
        return;
    }
    SessionEvent e = event(SessionEventKind::Size);
    e.width = width;
    e.height = height;
    write(e);
}

void SessionRecorder::windowClosed(glow::GlowWindow& w) {
    // A negative index means that the closed window is no force panel, and nothing is written.
    const int panel = forcePanelIndex(*window_, w);
    if (panel < 0) {
        return;
    }
    SessionEvent e = event(SessionEventKind::Close);
    e.window = panel;
    write(e);
}

void SessionRecorder::widgetEvent(SessionEventKind kind, const glow::GlowWidget* widget,
                                  double value, int number) {
    // The widget is recorded by its window and its name there, since a pointer would mean nothing
    // in another run.
    const SessionWidgetPlace place = findSessionWidget(*window_, widget);
    if (place.window < 0) {
        return;
    }
    SessionEvent e = event(kind);
    e.window = place.window;
    e.widget = place.name;
    e.value = value;
    // `number` serves two kinds: a check box's state or a menu's item. The field it does not
    // belong to stays 0.
    e.state = kind == SessionEventKind::Check ? number : 0;
    e.item = kind == SessionEventKind::Popup ? number : 0;
    write(e);
}

void SessionRecorder::sliderMessage(const glow::GlowSliderMessage& message) {
    widgetEvent(SessionEventKind::Slider, message.widget, message.value, 0);
}

void SessionRecorder::checkBoxMessage(const glow::GlowCheckBoxMessage& message) {
    widgetEvent(SessionEventKind::Check, message.widget, 0.0, message.state);
}

void SessionRecorder::pushButtonMessage(const glow::GlowPushButtonMessage& message) {
    widgetEvent(SessionEventKind::Button, message.widget, 0.0, 0);
}

void SessionRecorder::popupMenuMessage(const glow::GlowPopupMenuMessage& message) {
    widgetEvent(SessionEventKind::Popup, message.widget, 0.0, message.item);
}
