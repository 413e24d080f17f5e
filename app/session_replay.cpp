/*
 * Feeds a recorded session to the main window frame by frame and compares what comes of it with
 * the recording. beforeFrame() applies the events due before a frame, "Load Texture" gets its
 * answers from the queue, and afterFrame() checks the frame, captures it and counts it.
 * framesDone_ moves only there, so the frame in progress is framesDone_ + 1. A step that fails
 * sets end_, after which no event is applied and no frame captured; reportEnd() passes the end on
 * to onEnd_, once.
 */
#include "app/session_replay.h"

#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "app/cloth_window.h"
#include "app/session_dispatch.h"
#include "app/session_frame_check.h"
#include "app/session_widgets.h"
#include "base/message.h"
#include "glow/endings.h"
#include "record/frame_pace.h"
#include "render/texture_library.h"

SessionReplay::SessionReplay(Session session, SessionOptions options,
                             std::function<void(const ReplayEnd&)> onEnd)
    : version_(session.version), lastFrame_(session.lastFrame), queue_(session.events),
      options_(std::move(options)), onEnd_(std::move(onEnd)), capture_(options_),
      progress_(stderr, options_.progress, [] {
          return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
              .count();
      }) {
    // `options` has been moved from by now, so the body reads options_.
    const bool writes = !options_.framesDir.empty() || !options_.videoPath.empty();
    // Frame times are kept only to write frames at the recorded pace. Without them frameTimes_
    // stays empty and each frame is written once.
    const bool atPace = writes && session.version >= 3 && !options_.everyFrame;
    for (const SessionEvent& event : session.events) {
        if (atPace && event.kind == SessionEventKind::Frame) {
            frameTimes_.push_back(event.time);
        }
        if (event.kind == SessionEventKind::DefaultTexture) {
            defaultTexture_ = event;
        }
        // Filled in beforehand, so that the picture's hash takes the recorded content hash instead
        // of reading the file.
        if ((event.kind == SessionEventKind::DefaultTexture ||
             event.kind == SessionEventKind::Dialog) &&
            event.ok) {
            textureFiles_[event.text] = event.hash;
        }
    }
}

// Gives the user's input back however the replay ended, also when start() failed after holding it.
SessionReplay::~SessionReplay() {
    glow::holdUserInput(false);
    if (glow::inputTap() == this) {
        glow::setInputTap(nullptr);
    }
}

bool SessionReplay::start(ClothWindow& window, std::string& error) {
    window.session = this;
    glow::holdUserInput(true);
    glow::setInputTap(this);
    if (defaultTexture_) {
        Cloth& cloth = *window.cloths.front();
        if (defaultTexture_->ok) {
            cloth.texturePath = defaultTexture_->text;
        } else {
            // The recording's cloth had no texture: nor has this one,
            // whatever file lies at that path here (its load is taken as
            // already tried and failed).
            TextureLibrary::instance().textures[cloth.textureName] = 0;
        }
    }
    windowOf_ = &window;
    // Comes before the watch, which paints the window by itself: each paint is a frame of the
    // replay and needs the capture ready.
    if (!capture_.start(error)) {
        return false;
    }
    if (options_.noCheck) {
        tellUser("--no-check: the frames are rendered, not compared with the recording");
    }
    watch_.start(window);
    started_ = std::chrono::steady_clock::now();
    progress_.start();
    return true;
}

// Answers at once with the recorded path. A cancelled dialog gives "", and so does a missing
// answer, which has already ended the replay as diverged.
std::unique_ptr<glow::Pending<std::string>> SessionReplay::chooseFile(const std::string&) {
    const std::optional<SessionEvent> answer =
        takeAnswer(SessionEventKind::Dialog,
                   "\"Load Texture\" was pressed, but the recording has no answer of the file "
                   "dialog after it");
    return std::make_unique<glow::Ready<std::string>>(answer && answer->ok ? answer->text : "");
}

std::unique_ptr<glow::Pending<TextureLoadResult>>
SessionReplay::startLoad(const std::string& path, const std::string& name) {
    TextureLoadResult result;
    // A load cancelled when recorded is not run at all: it could finish here and show a texture
    // the recording never had.
    if (end_ || queue_.nextAnswerIsCancelledLoad()) {
        result.cancelled = true;
    } else {
        TextureLibrary& library = TextureLibrary::instance();
        // The load's three steps run in one go, so no frame is drawn between them and the texture
        // is there when the call returns.
        const std::unique_ptr<TextureLoadWork> work = library.startLoad(path, name);
        prepareLoad(*work);
        result = library.finishLoad(*work);
        // The picture's hash names the bytes loaded, whatever the file
        // holds now.
        if (!work->alreadyLoaded && result.id != 0) {
            textureFiles_[path] = result.contentHash;
        }
    }
    return std::make_unique<glow::Ready<TextureLoadResult>>(result);
}

std::unique_ptr<glow::Pending<bool>> SessionReplay::showError(const std::string&) {
    // Counts as dismissed at once, so a recorded load failure does not leave the replay waiting at
    // a message.
    return std::make_unique<glow::Ready<bool>>(true);
}

void SessionReplay::beforeFrame(ClothWindow& window) {
    // SIGINT, SIGTERM or SIGHUP (glow/endings.h): the next frame ends the replay.
    if (glow::endingSignal() != 0 && !end_) {
        interrupted(std::string("a signal came (") + strsignal(glow::endingSignal()) + ")");
    }
    const std::uint64_t frame = framesDone_ + 1;
    if (!end_) {
        // A "Load Texture" press that take() left with the queue goes first, before the other
        // events due at this frame.
        if (const std::optional<SessionEvent> press = queue_.takeHeldPress(frame)) {
            apply(window, *press);
        }
    }
    // An event can end the replay, so end_ is looked at before each one is taken.
    while (!end_) {
        const std::optional<SessionEvent> event = queue_.takeDue(frame);
        if (!event) {
            break;
        }
        take(window, *event, frame);
    }
    if (!end_) {
        // After the events, as a recorded resize or a panel's close may have changed what is
        // bound.
        capture_.bind();
    }
    // Held back until here, so that onEnd_ does not run in the middle of applying an event.
    reportEnd();
}

void SessionReplay::take(ClothWindow& window, const SessionEvent& event, std::uint64_t frame) {
    const bool loadTexture =
        event.kind == SessionEventKind::Button &&
        sessionWidget(window, event.window, event.widget) == window.loadTextureButton;
    // The queue decides when this press takes effect. Unless it says Now, the press stays there
    // and beforeFrame() gets it back from takeHeldPress() at a later frame.
    if (loadTexture && queue_.holdLoadTexture(event, frame) != ReplayQueue::Press::Now) {
        return;
    }
    apply(window, event);
}

void SessionReplay::apply(ClothWindow& window, const SessionEvent& event) {
    const std::uint64_t frame = framesDone_ + 1;
    switch (event.kind) {
    case SessionEventKind::Size:
        // Kept at the recorded size even when rendering at another, because the picture's hash was
        // taken over it. With 800x600 recorded and 1280x720 asked for, the camera gets 1280x720
        // while the window and the check stay at 800x600.
        width_ = event.width;
        height_ = event.height;
        // A render at its own size sees the camera as after a resize to it.
        if (options_.renderWidth > 0) {
            window.handleResize(options_.renderWidth, options_.renderHeight);
        } else {
            window.handleResize(width_, height_);
        }
        if (window.width() != width_ || window.height() != height_) {
            window.resize(width_, height_);
        }
        return;
    case SessionEventKind::DefaultTexture:
        return; // set at the start
    case SessionEventKind::Dialog:
    case SessionEventKind::Load:
        // These are taken by takeAnswer() while "Load Texture" runs; one that comes due here has
        // no press to belong to.
        diverged(frame,
                 recordedAt(event) + "a file dialog's answer with no \"Load Texture\" before it");
        return;
    default:
        break;
    }
    std::string fault;
    if (!dispatchRecordedInput(window, event, version_, fault)) {
        diverged(frame, fault);
    }
}

std::optional<SessionEvent> SessionReplay::takeAnswer(SessionEventKind kind, const char* missing) {
    // After the end nothing is taken, and a missing answer is not reported as a second fault.
    if (end_) {
        return std::nullopt;
    }
    std::optional<SessionEvent> answer = queue_.takeAnswer(kind);
    if (!answer) {
        diverged(framesDone_ + 1, missing);
    }
    return answer;
}

// The answer was already taken from the queue in chooseFile().
void SessionReplay::afterFileChoice(ClothWindow&, const std::string&) {}

// The load after a dialog's answer must end as it did when recorded.
void SessionReplay::afterTextureLoad(ClothWindow&, const TextureLoadResult& result) {
    const std::optional<SessionEvent> taken =
        takeAnswer(SessionEventKind::Load, "a texture was loaded, but the recording has no outcome "
                                           "of the load after its file dialog's answer");
    if (!taken) {
        return;
    }
    const SessionEvent& outcome = *taken;
    // Worded as the recorder writes it, so that the texts can be compared directly: a cancelled
    // load has its fixed reason, any other the library's.
    const std::string failure = result.cancelled ? kCancelledLoadReason : result.failure;
    const bool ok = result.id != 0;
    if (outcome.ok != ok || outcome.text != failure) {
        const auto describe = [](bool loaded, const std::string& reason) {
            return loaded ? std::string("loaded") : "failed ('" + reason + "')";
        };
        diverged(framesDone_ + 1, recordedAt(outcome) + "the texture load " +
                                      describe(ok, failure) + ", the recording says it " +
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
    // Taken even under --no-check, so that the queue moves past it. A frame with no line of its
    // own is captured unchecked.
    if (const std::optional<SessionEvent> recorded = queue_.takeFrameLine(frame)) {
        std::string what;
        if (!options_.noCheck &&
            !frameMatches(window, *recorded, width_, height_, textureFiles_, what)) {
            diverged(frame, what);
            return;
        }
    }
    // Pace counts frames from 0: frame 1 is entry 0 of frameTimes_.
    const std::uint64_t copies =
        frameTimes_.empty() ? 1 : outputsAtPace(frameTimes_, frame - 1, options_.fps);
    std::string error;
    // Comes after the check, so a frame that differs is never captured.
    if (!capture_.capture(copies, width_, height_, error)) {
        outputFailed(error);
        return;
    }
    // Counted only once captured: a failure at frame 5 reports 4 frames done.
    framesDone_ = frame;
    progress_.frameDone(framesDone_, lastFrame_);
    if (frame >= lastFrame_) {
        finish();
    }
}

// The first end stands. A later fault is often only a result of it and would hide the cause.
void SessionReplay::diverged(std::uint64_t frame, const std::string& what) {
    if (end_) {
        return;
    }
    endWith(ExitStatus::Diverged, "replay diverged at frame " + std::to_string(frame) + ": " +
                                      printable(what) + capture_.abandon());
}

void SessionReplay::interrupted(const std::string& why) {
    stopEarly(ExitStatus::Interrupted, why);
}

void SessionReplay::outputFailed(const std::string& why) {
    stopEarly(ExitStatus::OutputFailed, why);
}

// For ends that say nothing about the recording, hence worded by how far the replay got. abandon()
// gives up the output and its text closes the message.
void SessionReplay::stopEarly(ExitStatus status, const std::string& why) {
    if (end_) {
        return;
    }
    endWith(status, "replay stopped after " + std::to_string(framesDone_) + " of " +
                        std::to_string(lastFrame_) + " frames: " + printable(why) +
                        capture_.abandon());
}

void SessionReplay::endWith(ExitStatus status, const std::string& text) {
    // Without this the watch would go on painting frames after the end. The progress display is
    // cleared next, so that the message does not run into it.
    watch_.stop();
    progress_.clear();
    tellUser(text);
    end_ = ReplayEnd{status, userLine(text)};
}

void SessionReplay::reportEnd() {
    // Called from several places, as an end can come before, during or after a frame; endReported_
    // keeps onEnd_ to one call.
    if (end_ && !endReported_) {
        endReported_ = true;
        onEnd_(*end_);
    }
}

void SessionReplay::windowClosed(glow::GlowWindow& w) {
    if (end_) {
        return;
    }
    // Window 0 of a session is the controls window, the main window is known by its number, and
    // whatever is left is a force panel.
    interrupted(&w == static_cast<glow::GlowWindow*>(sessionWindow(*windowOf_, 0))
                    ? "the Cloth Controls window was closed"
                : w.windowNumber() == windowOf_->windowNumber() ? "the main window was closed"
                                                                : "a force panel was closed");
    // Reported here, since the watch has stopped and no further frame may come to do it.
    reportEnd();
}

void SessionReplay::finish() {
    std::string error;
    // The replay has succeeded only when its output is complete: a failure here ends it as
    // OutputFailed, although every frame was captured.
    if (!capture_.finish(error)) {
        outputFailed(error);
        return;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    // A version 1 frame line holds the positions' hash alone: the line says
    // that nothing else was compared.
    const bool positionsOnly = !options_.noCheck && version_ == 1;
    const char* what = options_.noCheck ? "rendered without checking all"
                       : positionsOnly  ? "matched the positions of all"
                                        : "matched all";
    // The line's length, then the line: printf's forms of the two decimals.
    const auto write = [&](char* to, std::size_t size) {
        // 300 frames in 12 seconds read "replay matched all 300 frames in 12.00 s (25.0
        // frames/s)". With no time elapsed the rate is given as 0, not divided.
        return std::snprintf(to, size, "replay %s %" PRIu64 " frames in %.2f s (%.1f frames/s)%s",
                             what, framesDone_, seconds,
                             seconds > 0 ? static_cast<double>(framesDone_) / seconds : 0.0,
                             positionsOnly ? "; version 1 sessions hold no picture hash" : "");
    };
    // The first call only measures. The second is given one byte more than the length, for the
    // terminator, which falls on the string's own.
    std::string line(static_cast<std::size_t>(write(nullptr, 0)), '\0');
    write(line.data(), line.size() + 1);
    endWith(ExitStatus::Ok, line);
}
