#include "app/session_replay.h"

#include <GL/freeglut.h>
#include <GL/gl.h>

#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/cloth_window.h"
#include "app/exit_status.h"
#include "app/session_widgets.h"
#include "glow/endings.h"
#include "record/session_hash.h"
#include "render/texture_library.h"
#include "ui/force_panel.h"

namespace {

constexpr int kBgra = 4;

// GLUT paints no window that is covered or minimised: a replay would stop
// there. Every kWatchMs the replay looks whether its window was painted, and
// paints the frames itself while it is not (one a turn of the event loop).
constexpr unsigned kWatchMs = 20;
// The replay running, for the watch's timer (one at a time), and its number
// among the replays this process started: a timer armed for an earlier one
// (a test runs several) carries another number and lapses.
SessionReplay* watchedReplay = nullptr;
int watchedRun = 0;

void watchPaints(int run) {
    if (watchedReplay != nullptr && run == watchedRun) {
        watchedReplay->paintIfUnseen();
    }
}

std::string at(const SessionEvent& event) {
    return "line " + std::to_string(event.line) + ": ";
}

std::string fileName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool checkSessionFiles(Session& session, const std::string& textureDir, std::string& error) {
    for (SessionEvent& event : session.events) {
        const bool named = (event.kind == SessionEventKind::Dialog && event.ok) ||
                           (event.kind == SessionEventKind::DefaultTexture && event.ok);
        if (!named) {
            continue;
        }
        std::uint64_t hash = 0;
        std::string reason;
        if (!hashFile(event.text, hash, reason)) {
            const std::string name = fileName(event.text);
            const std::string moved = textureDir + "/" + name;
            std::uint64_t movedHash = 0;
            std::string ignored;
            if (textureDir.empty() || name.empty() || name == "." || name == ".." ||
                !hashFile(moved, movedHash, ignored)) {
                error = at(event) + "texture file '" + event.text + "' is gone (" + reason + ")" +
                        (textureDir.empty() ? "; --texture-dir DIR looks for it by name in DIR"
                                            : ", and '" + moved + "' is no replacement");
                return false;
            }
            if (movedHash != event.hash) {
                error = at(event) + "texture file '" + moved + "' (for '" + event.text +
                        "', which is gone) differs from the recorded one (content hash " +
                        hexHash(movedHash) + ", recorded " + hexHash(event.hash) + ")";
                return false;
            }
            event.text = moved;
            continue;
        }
        if (hash != event.hash) {
            error = at(event) + "texture file '" + event.text +
                    "' differs from the recorded one (content hash " + hexHash(hash) +
                    ", recorded " + hexHash(event.hash) + ")";
            return false;
        }
    }
    return true;
}

bool firstWindowSize(const Session& session, int& width, int& height) {
    for (const SessionEvent& event : session.events) {
        if (event.kind == SessionEventKind::Size) {
            width = event.width;
            height = event.height;
            return true;
        }
    }
    return false;
}

SessionReplay::SessionReplay(Session session, ReplayOutputs outputs,
                             std::function<void(const ReplayEnd&)> onEnd)
    : session_(std::move(session)), outputs_(std::move(outputs)), onEnd_(std::move(onEnd)) {}

SessionReplay::~SessionReplay() {
    watchedReplay = nullptr;
    glow::holdUserInput(false);
    if (glow::inputTap() == this) {
        glow::setInputTap(nullptr);
    }
}

bool SessionReplay::start(ClothWindow& window, std::string& error) {
    window.session = this;
    glow::holdUserInput(true);
    glow::setInputTap(this);
    for (const SessionEvent& event : session_.events) {
        if (event.kind == SessionEventKind::DefaultTexture) {
            Cloth& cloth = *window.cloths.front();
            if (event.ok) {
                cloth.texturePath = event.text;
                textureFiles_[event.text] = event.hash;
            } else {
                // The recording's cloth had no texture: nor has this one,
                // whatever file lies at that path here (its load is taken as
                // already tried and failed).
                TextureLibrary::instance().textures[cloth.textureName] = 0;
            }
        } else if (event.kind == SessionEventKind::Dialog && event.ok) {
            textureFiles_[event.text] = event.hash;
        }
    }
    // "Load Texture" gets the recorded answer of the dialog instead of a
    // dialog (the press itself is held until the frame the load ended before:
    // holdLoadTexture), and its load runs in place, so that the whole of it
    // falls between two frames. A load the user cancelled is not run. A
    // failure is not shown: nobody is there to close its window, and the
    // recording says how the load ended. Once the replay has ended, the
    // dialog answers as cancelled and no load runs.
    window.chooseFile = [this] {
        const std::optional<SessionEvent> answer = takeAhead(
            SessionEventKind::Dialog,
            "\"Load Texture\" was pressed, but the recording has no answer of the file dialog "
            "after it");
        return std::make_unique<glow::Ready<std::string>>(answer && answer->ok ? answer->text : "");
    };
    window.startLoad = [this](const std::string& path, const std::string& name) {
        TextureLoadResult result;
        if (end_ || loadWasCancelled()) {
            result.cancelled = true;
        } else {
            result = TextureLibrary::instance().loadInPlace(path, name);
        }
        return std::make_unique<glow::Ready<TextureLoadResult>>(result);
    };
    window.showError = [](const std::string&) { return std::make_unique<glow::Ready<bool>>(true); };
    windowOf_ = &window;
    if (outputs_.renderWidth > 0) {
        target_ = std::make_unique<OffscreenTarget>();
        if (!target_->create(outputs_.renderWidth, outputs_.renderHeight, error)) {
            return false;
        }
    }
    if (!outputs_.framesDir.empty() || !outputs_.videoPath.empty()) {
        writer_ = std::make_unique<FrameWriter>(FrameOutputs{outputs_.framesDir, outputs_.overwrite,
                                                             outputs_.videoPath, outputs_.ffmpeg,
                                                             outputs_.fps});
    }
    if (!outputs_.check) {
        std::fputs("veldrune: --no-check: the frames are rendered, not compared with the "
                   "recording\n",
                   stderr);
    }
    watchedReplay = this;
    ++watchedRun;
    glutTimerFunc(kWatchMs, watchPaints, watchedRun);
    started_ = std::chrono::steady_clock::now();
    return true;
}

void SessionReplay::paintIfUnseen() {
    if (end_) {
        return;
    }
    ClothWindow& window = *windowOf_;
    if (window.paintCount() != paintsSeen_) {
        paintsSeen_ = window.paintCount();
        glutTimerFunc(kWatchMs, watchPaints, watchedRun);
        return;
    }
    // As the toolkit paints: the window current, its viewport, a swap.
    const glow::ScopedCurrentWindow current(window);
    glViewport(0, 0, window.width(), window.height());
    window.paintFrame();
    glFlush();
    glutSwapBuffers();
    glutTimerFunc(0, watchPaints, watchedRun);
}

void SessionReplay::beforeFrame(ClothWindow& window) {
    // SIGINT, SIGTERM or SIGHUP (glow/endings.h): the next frame ends the replay.
    if (glow::endingSignal() != 0 && !end_) {
        interrupted(std::string("a signal came (") + strsignal(glow::endingSignal()) + ")");
    }
    const std::uint64_t frame = framesDone_ + 1;
    if (heldPress_ && frame >= heldUntil_ && !end_) {
        const SessionEvent press = *heldPress_;
        heldPress_.reset();
        apply(window, press);
    }
    while (!end_ && next_ < session_.events.size() && session_.events[next_].frame <= frame &&
           session_.events[next_].kind != SessionEventKind::Frame) {
        // Events are only ever taken out after this one, so the reference stays good.
        const SessionEvent& event = session_.events[next_++];
        if (!holdLoadTexture(window, event, frame)) {
            apply(window, event);
        }
    }
    if (target_ && !end_) {
        target_->bind();
    }
    reportEnd();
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
    // The recording ended (a signal) while the dialog was open or the load
    // ran: the user saw no answer, and the replay drops the press, as it
    // drops the events after the last frame.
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
        width_ = event.width;
        height_ = event.height;
        // A render at its own size sees the camera as after a resize to it.
        if (target_) {
            window.handleResize(outputs_.renderWidth, outputs_.renderHeight);
        } else {
            window.handleResize(width_, height_);
        }
        if (window.width() != width_ || window.height() != height_) {
            window.resize(width_, height_);
        }
        return;
    case SessionEventKind::Press:
        window.handleButtonPress(event.button, event.x, event.y, 0);
        return;
    case SessionEventKind::Release:
        window.handleButtonRelease(event.button, event.x, event.y, 0);
        return;
    case SessionEventKind::Motion:
        window.handlePointerMotion(event.x, event.y);
        return;
    case SessionEventKind::Drag:
        window.handlePointerDrag(event.x, event.y);
        return;
    case SessionEventKind::DefaultTexture:
        return; // set at the start
    case SessionEventKind::Dialog:
    case SessionEventKind::Load:
        diverged(frame, at(event) + "a file dialog's answer with no \"Load Texture\" before it");
        return;
    case SessionEventKind::Close: {
        glow::GlowWindow* panel = sessionWindow(window, event.window);
        if (panel == nullptr) {
            diverged(frame, at(event) + "there is no force panel " + std::to_string(event.window) +
                                " to close");
            return;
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
        return;
    }
    // The widget's window is current, as it is when the user works it.
    const glow::ScopedCurrentWindow current(*owner);
    if (event.kind == SessionEventKind::Slider) {
        dynamic_cast<glow::GlowLabeledSliderWidget&>(*widget).deliver(event.value);
    } else if (event.kind == SessionEventKind::Check) {
        dynamic_cast<glow::GlowCheckBoxWidget&>(*widget).deliver(
            static_cast<glow::GlowCheckBoxWidget::State>(event.state));
    } else if (event.kind == SessionEventKind::Button) {
        dynamic_cast<glow::GlowPushButtonWidget&>(*widget).deliver();
    } else if (event.kind == SessionEventKind::Popup) {
        auto& popup = dynamic_cast<glow::GlowLabeledPopupMenuWidget&>(*widget);
        // Version 1 was written when the default texture was no item of the
        // menu: its items count from the first loaded file.
        const int item =
            event.item + (session_.version == 1 && window.defaultTextureListed ? 1 : 0);
        if (item >= popup.numItems()) {
            diverged(frame, at(event) + "the texture menu has no item " + std::to_string(item));
            return;
        }
        popup.chooseItem(item);
    }
}

std::optional<SessionEvent> SessionReplay::takeAhead(SessionEventKind kind, const char* missing) {
    if (end_) {
        return std::nullopt;
    }
    if (!heldAnswers_.empty()) {
        if (heldAnswers_.front().kind != kind) {
            diverged(framesDone_ + 1, missing);
            return std::nullopt;
        }
        const SessionEvent taken = heldAnswers_.front();
        heldAnswers_.erase(heldAnswers_.begin());
        return taken;
    }
    std::vector<SessionEvent>& events = session_.events;
    const std::size_t i = pastEventsDuringAJob(next_);
    if (i == events.size() || events[i].kind != kind) {
        diverged(framesDone_ + 1, missing);
        return std::nullopt;
    }
    SessionEvent taken = events[i];
    events.erase(events.begin() + static_cast<std::ptrdiff_t>(i));
    return taken;
}

void SessionReplay::afterFileChoice(ClothWindow&, const std::string&) {}

// The load after a dialog's answer must end as it did when recorded.
void SessionReplay::afterTextureLoad(ClothWindow&, const TextureLoadResult& result) {
    const std::optional<SessionEvent> taken =
        takeAhead(SessionEventKind::Load, "a texture was loaded, but the recording has no outcome "
                                          "of the load after its file dialog's answer");
    if (!taken) {
        return;
    }
    const SessionEvent& outcome = *taken;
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
    if (!end_) {
        checkAndCapture(window);
    }
    reportEnd();
}

void SessionReplay::checkAndCapture(ClothWindow& window) {
    const std::uint64_t frame = framesDone_ + 1;
    if (next_ < session_.events.size() && session_.events[next_].kind == SessionEventKind::Frame &&
        session_.events[next_].frame == frame) {
        const SessionEvent& recorded = session_.events[next_++];
        const std::uint64_t hash = positionsHash(window);
        if (outputs_.check && hash != recorded.hash) {
            diverged(frame, "the cloth's positions hash to " + hexHash(hash) +
                                ", the recording has " + hexHash(recorded.hash) + " (line " +
                                std::to_string(recorded.line) + ")");
            return;
        }
        if (outputs_.check && recorded.hasPicture) {
            const std::uint64_t picture = pictureHash(window, width_, height_, textureFiles_);
            if (picture != recorded.picture) {
                diverged(frame, "what the frame shows hashes to " + hexHash(picture) +
                                    ", the recording has " + hexHash(recorded.picture) + " (line " +
                                    std::to_string(recorded.line) + "); it shows " +
                                    describePicture(window, width_, height_, textureFiles_));
                return;
            }
        }
    }
    capture(frame);
    if (end_) {
        return;
    }
    framesDone_ = frame;
    if (frame >= session_.lastFrame) {
        finish();
    }
}

// The frame just drawn, from the back buffer before the swap (or from the
// offscreen target), at the recorded size or the one asked for; the writer's
// workers write it while the next frames are drawn.
void SessionReplay::capture(std::uint64_t frame) {
    if (target_) {
        target_->resolveAndShow(width_, height_);
    }
    if (writer_) {
        const int width = target_ ? outputs_.renderWidth : width_;
        const int height = target_ ? outputs_.renderHeight : height_;
        if (videoWidth_ == 0) {
            videoWidth_ = width;
            videoHeight_ = height;
        }
        FramePixels png;
        FramePixels video;
        writer_->take(png, video);
        GLint packAlignment = 0;
        glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        if (!target_) {
            glReadBuffer(GL_BACK);
        }
        // BGRA is how the buffers hold the pixels: read without converting,
        // made RGB by the writer's workers.
        const auto readInto = [](FramePixels& pixels, int w, int h) {
            pixels.width = w;
            pixels.height = h;
            pixels.bgra = true;
            pixels.bytes.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * kBgra);
            glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels.bytes.data());
        };
        if (!outputs_.framesDir.empty()) {
            readInto(png, width, height);
        }
        // A video keeps the size of its first frame.
        if (!outputs_.videoPath.empty()) {
            readInto(video, videoWidth_, videoHeight_);
        }
        glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
        std::string error;
        if (!writer_->submit(frame, std::move(png), std::move(video), error)) {
            interrupted(error);
        }
    }
    if (target_) {
        target_->release();
    }
}

void SessionReplay::diverged(std::uint64_t frame, const std::string& what) {
    if (end_) {
        return;
    }
    endWith(ExitStatus::Diverged,
            "replay diverged at frame " + std::to_string(frame) + ": " + printable(what));
    abandonOutputs();
}

void SessionReplay::interrupted(const std::string& why) {
    if (end_) {
        return;
    }
    endWith(ExitStatus::Interrupted,
            "veldrune: replay stopped after " + std::to_string(framesDone_) + " of " +
                std::to_string(session_.lastFrame) + " frames: " + printable(why));
    abandonOutputs();
}

void SessionReplay::endWith(ExitStatus status, std::string line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    end_ = ReplayEnd{status, std::move(line)};
}

void SessionReplay::reportEnd() {
    if (end_ && !endReported_) {
        endReported_ = true;
        onEnd_(*end_);
    }
}

void SessionReplay::windowClosed(glow::GlowWindow& w) {
    if (end_) {
        return;
    }
    interrupted(&w == static_cast<glow::GlowWindow*>(sessionWindow(*windowOf_, 0))
                    ? "the Cloth Controls window was closed"
                : w.windowNumber() == windowOf_->windowNumber() ? "the main window was closed"
                                                                : "a force panel was closed");
    reportEnd();
}

void SessionReplay::abandonOutputs() {
    if (writer_) {
        writer_->abandon();
    }
    if (!outputs_.videoPath.empty()) {
        std::fprintf(stderr, "veldrune: no video written to %s\n",
                     printable(outputs_.videoPath).c_str());
    }
    if (!outputs_.framesDir.empty()) {
        std::fprintf(stderr, "veldrune: %s holds frames 1 to %" PRIu64 " only\n",
                     printable(outputs_.framesDir).c_str(), framesDone_);
    }
}

void SessionReplay::finish() {
    std::string error;
    if (writer_ && !writer_->finish(error)) {
        interrupted(error);
        return;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    // The line's length, then the line: printf's forms of the two decimals.
    const auto write = [&](char* to, std::size_t size) {
        return std::snprintf(to, size,
                             "veldrune: replay %s all %" PRIu64 " frames in %.2f s "
                             "(%.1f frames/s)",
                             outputs_.check ? "matched" : "rendered without checking", framesDone_,
                             seconds,
                             seconds > 0 ? static_cast<double>(framesDone_) / seconds : 0.0);
    };
    std::string line(static_cast<std::size_t>(write(nullptr, 0)), '\0');
    write(line.data(), line.size() + 1);
    endWith(ExitStatus::Ok, std::move(line));
}
