#include "app/session_capture.h"

#include <GL/gl.h>

#include "app/session_readback.h"
#include "record/session.h"

ReplayCapture::ReplayCapture(const SessionOptions& options) : options_(options) {}

bool ReplayCapture::start(std::string& error) {
    if (options_.renderWidth > 0) {
        target_ = std::make_unique<OffscreenTarget>();
        if (!target_->create(options_.renderWidth, options_.renderHeight, error)) {
            return false;
        }
    }
    if (!options_.framesDir.empty() || !options_.videoPath.empty()) {
        writer_ = std::make_unique<FrameWriter>(options_);
    }
    return true;
}

void ReplayCapture::bind() const {
    if (target_) {
        target_->bind();
    }
}

// The frame just drawn, from the back buffer before the swap (or from the
// offscreen target), at the recorded size or the one asked for. Offscreen,
// a frame is read back once the next has been sent to the GL, which draws it
// meanwhile: its resolved buffer is then one the GL is done with.
bool ReplayCapture::capture(std::uint64_t copies, int windowWidth, int windowHeight,
                            std::string& error) {
    if (!target_) {
        glReadBuffer(GL_BACK);
        return readBack(copies, windowWidth, windowHeight, error);
    }
    target_->resolveAndShow(windowWidth, windowHeight);
    return readPending(true, writer_ ? copies : 0, error);
}

// The offscreen frame before the one just resolved (`previous`), or the last
// one, gives its pending output frames; `next` become pending.
bool ReplayCapture::readPending(bool previous, std::uint64_t next, std::string& error) {
    target_->bindResolved(previous);
    const bool good = readBack(pendingCopies_, options_.renderWidth, options_.renderHeight, error);
    pendingCopies_ = next;
    target_->release();
    return good;
}

// Read again for each copy, so that no more than one frame's buffers are in
// hand.
bool ReplayCapture::readBack(std::uint64_t copies, int width, int height, std::string& error) {
    if (!writer_ || copies == 0) {
        return true;
    }
    // A video keeps the size of its first frame.
    if (videoWidth_ == 0) {
        videoWidth_ = width;
        videoHeight_ = height;
    }
    bool good = true;
    for (std::uint64_t copy = 0; copy < copies && good; ++copy) {
        FramePixels png;
        FramePixels video;
        writer_->take(png, video);
        if (!options_.framesDir.empty()) {
            readBackPixels(png, width, height);
        }
        if (!options_.videoPath.empty()) {
            readBackPixels(video, videoWidth_, videoHeight_);
        }
        good = writer_->submit(written_ + 1, std::move(png), std::move(video), error);
        written_ += good ? 1 : 0;
    }
    return good;
}

bool ReplayCapture::finish(std::string& error) {
    if (!writer_) {
        return true;
    }
    if (target_ && pendingCopies_ > 0 && !readPending(false, 0, error)) {
        return false;
    }
    return writer_->finish(error);
}

std::string ReplayCapture::abandon() {
    if (!writer_) {
        return "";
    }
    writer_->abandon();
    std::string left;
    if (!options_.videoPath.empty()) {
        left += "; no video written to " + printable(options_.videoPath);
    }
    if (!options_.framesDir.empty()) {
        const std::uint64_t written = writer_->framesWritten();
        left += "; " + printable(options_.framesDir) +
                (written == 0 ? " holds no frames"
                              : " holds frames 1 to " + std::to_string(written) + " only");
    }
    return left;
}
