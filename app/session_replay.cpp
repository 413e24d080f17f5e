#include "app/session_replay.h"

#include <GL/gl.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "app/cloth_window.h"
#include "app/session_recorder.h"
#include "app/session_widgets.h"
#include "record/png_file.h"
#include "record/session_hash.h"
#include "render/texture_library.h"
#include "ui/force_panel.h"

namespace {

constexpr int kRgb = 3;
constexpr int kStatusDiverged = 1;

std::string hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

std::string at(const SessionEvent& event) {
    return "line " + std::to_string(event.line) + ": ";
}

} // namespace

bool checkSessionFiles(const Session& session, std::string& error) {
    for (const SessionEvent& event : session.events) {
        const bool named = (event.kind == SessionEventKind::Dialog && event.ok) ||
                           (event.kind == SessionEventKind::DefaultTexture && event.ok);
        if (!named) {
            continue;
        }
        std::uint64_t hash = 0;
        std::string reason;
        if (!hashFile(event.text, hash, reason)) {
            error = at(event) + "texture file '" + event.text + "' is gone (" + reason + ")";
            return false;
        }
        if (hash != event.hash) {
            error = at(event) + "texture file '" + event.text +
                    "' differs from the recorded one (content hash " + hex(hash) + ", recorded " +
                    hex(event.hash) + ")";
            return false;
        }
    }
    return true;
}

bool firstWindowSize(const Session& session, int& width, int& height) {
    for (const SessionEvent& event : session.events) {
        if (event.kind == SessionEventKind::Size) {
            width = event.a;
            height = event.b;
            return true;
        }
    }
    return false;
}

SessionReplay::SessionReplay(Session session, ReplayOutputs outputs)
    : session_(std::move(session)), outputs_(std::move(outputs)) {}

SessionReplay::~SessionReplay() {
    glow::holdUserInput(false);
}

bool SessionReplay::start(ClothWindow& window, std::string&) {
    window.session = this;
    glow::holdUserInput(true);
    for (const SessionEvent& event : session_.events) {
        if (event.kind == SessionEventKind::DefaultTexture) {
            window.cloths.front()->texturePath = event.text;
        }
    }
    // "Load Texture" gets the recorded answer of the dialog instead of a
    // dialog (the press itself is held until the frame the load ended before:
    // holdLoadTexture), and its load runs in place, so that the whole of it
    // falls between two frames. A load the user cancelled is not run. A
    // failure is not shown: nobody is there to close its window, and the
    // recording says how the load ended.
    window.chooseFile = [this] {
        const SessionEvent answer = takeAhead(
            SessionEventKind::Dialog,
            "\"Load Texture\" was pressed, but the recording has no answer of the file dialog "
            "after it");
        return std::make_unique<glow::Ready<std::string>>(answer.ok ? answer.text : "");
    };
    window.startLoad = [this](const std::string& path, const std::string& name) {
        TextureLoadResult result;
        if (loadWasCancelled()) {
            result.cancelled = true;
        } else {
            result = TextureLibrary::instance().loadInPlace(path, name);
        }
        return std::make_unique<glow::Ready<TextureLoadResult>>(result);
    };
    window.showError = [](const std::string&) { return std::make_unique<glow::Ready<bool>>(true); };
    started_ = std::chrono::steady_clock::now();
    return true;
}

void SessionReplay::beforeFrame(ClothWindow& window) {
    const std::uint64_t frame = framesDone_ + 1;
    if (heldPress_ && frame >= heldUntil_) {
        const SessionEvent press = *heldPress_;
        heldPress_.reset();
        apply(window, press);
    }
    while (next_ < session_.events.size() && session_.events[next_].frame <= frame &&
           session_.events[next_].kind != SessionEventKind::Frame) {
        // Events are only ever taken out after this one, so the reference stays good.
        const SessionEvent& event = session_.events[next_++];
        if (!holdLoadTexture(window, event, frame)) {
            apply(window, event);
        }
    }
}

std::size_t SessionReplay::pastEventsDuringAJob(std::size_t index) const {
    const std::vector<SessionEvent>& events = session_.events;
    while (index < events.size() && (events[index].kind == SessionEventKind::Frame ||
                                     events[index].kind == SessionEventKind::Size ||
                                     events[index].kind == SessionEventKind::Close)) {
        ++index;
    }
    return index;
}

bool SessionReplay::loadWasCancelled() const {
    const std::vector<SessionEvent>& events = session_.events;
    const std::size_t next = pastEventsDuringAJob(next_);
    const SessionEvent* outcome = !heldAnswers_.empty()  ? &heldAnswers_.front()
                                  : next < events.size() ? &events[next]
                                                         : nullptr;
    return outcome != nullptr && outcome->kind == SessionEventKind::Load && !outcome->ok &&
           outcome->text == kCancelledLoadReason;
}

bool SessionReplay::holdLoadTexture(ClothWindow& window, const SessionEvent& press,
                                    std::uint64_t frame) {
    if (press.kind != SessionEventKind::Button ||
        sessionWidget(window, press.window, press.widget) != window.loadTextureButton) {
        return false;
    }
    std::vector<SessionEvent>& events = session_.events;
    const std::size_t dialog = pastEventsDuringAJob(next_);
    // A recording stopped (a signal) while the dialog was open: the press
    // never had an effect.
    if (dialog == events.size()) {
        return true;
    }
    if (events[dialog].kind != SessionEventKind::Dialog) {
        return false;
    }
    std::size_t last = dialog;
    if (events[dialog].ok) {
        const std::size_t load = pastEventsDuringAJob(dialog + 1);
        // Stopped while the chosen file loaded: nothing came of it either.
        if (load == events.size()) {
            events.erase(events.begin() + static_cast<std::ptrdiff_t>(dialog));
            return true;
        }
        if (events[load].kind == SessionEventKind::Load) {
            last = load;
        }
    }
    if (events[last].frame <= frame) {
        return false;
    }
    heldUntil_ = events[last].frame;
    heldAnswers_ = {events[dialog]};
    if (last != dialog) {
        heldAnswers_.push_back(events[last]);
        events.erase(events.begin() + static_cast<std::ptrdiff_t>(last));
    }
    events.erase(events.begin() + static_cast<std::ptrdiff_t>(dialog));
    heldPress_ = press;
    return true;
}

void SessionReplay::apply(ClothWindow& window, const SessionEvent& event) {
    const std::uint64_t frame = framesDone_ + 1;
    switch (event.kind) {
    case SessionEventKind::Size:
        width_ = event.a;
        height_ = event.b;
        window.handleResize(width_, height_);
        if (window.width() != width_ || window.height() != height_) {
            window.resize(width_, height_);
        }
        return;
    case SessionEventKind::Press:
        window.handleButtonPress(event.a, event.b, event.c, 0);
        return;
    case SessionEventKind::Release:
        window.handleButtonRelease(event.a, event.b, event.c, 0);
        return;
    case SessionEventKind::Motion:
        window.handlePointerMotion(event.b, event.c);
        return;
    case SessionEventKind::Drag:
        window.handlePointerDrag(event.b, event.c);
        return;
    case SessionEventKind::DefaultTexture:
        return; // set at the start
    case SessionEventKind::Dialog:
    case SessionEventKind::Load:
        diverged(frame, at(event) + "a file dialog's answer with no \"Load Texture\" before it");
    case SessionEventKind::Close: {
        glow::GlowWindow* panel = sessionWindow(window, event.window);
        if (panel == nullptr) {
            diverged(frame, at(event) + "there is no force panel " + std::to_string(event.window) +
                                " to close");
        }
        // At once, not at the end of this paint: the recorded close came
        // before this frame, so this frame's step must not see the panel.
        delete panel;
        return;
    }
    case SessionEventKind::Frame:
    case SessionEventKind::Slider:
    case SessionEventKind::Check:
    case SessionEventKind::Button:
    case SessionEventKind::Popup:
        break;
    }

    glow::GlowWidget* widget = sessionWidget(window, event.window, event.widget);
    glow::GlowWindow* owner = sessionWindow(window, event.window);
    if (widget == nullptr || owner == nullptr) {
        diverged(frame, at(event) + "there is no force panel " + std::to_string(event.window));
    }
    // The widget's window is current, as it is when the user works it.
    const glow::ScopedCurrentWindow current(*owner);
    if (event.kind == SessionEventKind::Slider) {
        dynamic_cast<glow::GlowLabeledSliderWidget&>(*widget).deliver(event.value);
    } else if (event.kind == SessionEventKind::Check) {
        dynamic_cast<glow::GlowCheckBoxWidget&>(*widget).deliver(
            static_cast<glow::GlowCheckBoxWidget::State>(event.a));
    } else if (event.kind == SessionEventKind::Button) {
        dynamic_cast<glow::GlowPushButtonWidget&>(*widget).deliver();
    } else if (event.kind == SessionEventKind::Popup) {
        auto& popup = dynamic_cast<glow::GlowLabeledPopupMenuWidget&>(*widget);
        if (event.a >= popup.numItems()) {
            diverged(frame, at(event) + "the texture menu has no item " + std::to_string(event.a));
        }
        popup.chooseItem(event.a);
    }
}

SessionEvent SessionReplay::takeAhead(SessionEventKind kind, const char* missing) {
    if (!heldAnswers_.empty()) {
        if (heldAnswers_.front().kind != kind) {
            diverged(framesDone_ + 1, missing);
        }
        const SessionEvent taken = heldAnswers_.front();
        heldAnswers_.erase(heldAnswers_.begin());
        return taken;
    }
    std::vector<SessionEvent>& events = session_.events;
    const std::size_t i = pastEventsDuringAJob(next_);
    if (i == events.size() || events[i].kind != kind) {
        diverged(framesDone_ + 1, missing);
    }
    SessionEvent taken = events[i];
    events.erase(events.begin() + static_cast<std::ptrdiff_t>(i));
    return taken;
}

void SessionReplay::afterFileChoice(ClothWindow&, const std::string&) {}

// The load after a dialog's answer must end as it did when recorded.
void SessionReplay::afterTextureLoad(ClothWindow&, const TextureLoadResult& result) {
    const SessionEvent outcome =
        takeAhead(SessionEventKind::Load, "a texture was loaded, but the recording has no outcome "
                                          "of the load after its file dialog's answer");
    const std::string failure = result.cancelled ? kCancelledLoadReason : result.failure;
    const bool ok = result.id != 0;
    if (outcome.ok != ok || outcome.text != failure) {
        const auto describe = [](bool loaded, const std::string& reason) {
            return loaded ? std::string("loaded") : "failed ('" + reason + "')";
        };
        diverged(framesDone_ + 1, at(outcome) + "the texture load " + describe(ok, failure) +
                                      ", the recording says it " +
                                      describe(outcome.ok, outcome.text));
    }
}

void SessionReplay::afterFrame(ClothWindow& window) {
    const std::uint64_t frame = framesDone_ + 1;
    if (next_ < session_.events.size() && session_.events[next_].kind == SessionEventKind::Frame &&
        session_.events[next_].frame == frame) {
        const SessionEvent& recorded = session_.events[next_++];
        const std::uint64_t hash = positionsHash(window);
        if (hash != recorded.hash) {
            diverged(frame, "the cloth's positions hash to " + hex(hash) + ", the recording has " +
                                hex(recorded.hash) + " (line " + std::to_string(recorded.line) +
                                ")");
        }
    }
    capture(frame);
    framesDone_ = frame;
    if (frame >= session_.lastFrame) {
        finish();
    }
}

// The frame just drawn, from the back buffer before the swap, at the
// recorded size.
void SessionReplay::capture(std::uint64_t frame) {
    if (outputs_.framesDir.empty() && outputs_.videoPath.empty()) {
        return;
    }
    if (!outputs_.videoPath.empty() && videoWidth_ == 0) {
        videoWidth_ = width_;
        videoHeight_ = height_;
        std::string error;
        if (!video_.start(outputs_.ffmpeg, outputs_.videoPath, videoWidth_, videoHeight_,
                          outputs_.fps, error)) {
            std::fprintf(stderr, "veldrune: %s\n", error.c_str());
            std::exit(kStatusDiverged + 1);
        }
    }
    GLint packAlignment = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    std::string error;
    if (!outputs_.framesDir.empty()) {
        pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * kRgb);
        glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, pixels_.data());
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%06" PRIu64 ".png", frame);
        if (!writePng(outputs_.framesDir + name, width_, height_, pixels_.data(), pngScratch_,
                      error)) {
            std::fprintf(stderr, "veldrune: %s\n", error.c_str());
            std::exit(kStatusDiverged + 1);
        }
    }
    if (!outputs_.videoPath.empty()) {
        // A video keeps the size of its first frame.
        pixels_.resize(static_cast<std::size_t>(videoWidth_) *
                       static_cast<std::size_t>(videoHeight_) * kRgb);
        glReadPixels(0, 0, videoWidth_, videoHeight_, GL_RGB, GL_UNSIGNED_BYTE, pixels_.data());
        if (!video_.write(pixels_.data(), error)) {
            std::fprintf(stderr, "veldrune: %s\n", error.c_str());
            std::exit(kStatusDiverged + 1);
        }
    }
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
}

void SessionReplay::diverged(std::uint64_t frame, const std::string& what) {
    std::fprintf(stderr, "replay diverged at frame %" PRIu64 ": %s\n", frame, what.c_str());
    std::string ignored;
    video_.finish(ignored);
    std::exit(kStatusDiverged);
}

void SessionReplay::finish() {
    std::string error;
    if (!video_.finish(error)) {
        std::fprintf(stderr, "veldrune: %s\n", error.c_str());
        std::exit(kStatusDiverged + 1);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    std::fprintf(
        stderr, "veldrune: replay matched all %" PRIu64 " frames in %.2f s (%.1f frames/s)\n",
        framesDone_, seconds, seconds > 0 ? static_cast<double>(framesDone_) / seconds : 0.0);
    std::exit(0);
}
