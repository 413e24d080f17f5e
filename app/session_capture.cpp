#include "app/session_capture.h"

#include <GL/gl.h>

#include "app/session_readback.h"
#include "record/session.h"

ReplayCapture::ReplayCapture(const ReplayOutputs& outputs) : outputs_(outputs) {}

bool ReplayCapture::start(std::string& error) {
    if (outputs_.renderWidth > 0) {
        target_ = std::make_unique<OffscreenTarget>();
        if (!target_->create(outputs_.renderWidth, outputs_.renderHeight, error)) {
            return false;
        }
    }
    if (!outputs_.framesDir.empty() || !outputs_.videoPath.empty()) {
        writer_ = std::make_unique<FrameWriter>(
            FrameOutputs{outputs_.framesDir, outputs_.overwrite, outputs_.videoPath,
                         outputs_.ffmpeg, outputs_.fps, outputs_.workers, outputs_.framesAhead});
    }
    return true;
}

void ReplayCapture::bind() const {
    if (target_) {
        target_->bind();
    }
}

// The frame just drawn, from the back buffer before the swap (or from the
// offscreen target), at the recorded size or the one asked for.
bool ReplayCapture::capture(std::uint64_t frame, int windowWidth, int windowHeight,
                            std::string& error) {
    bool good = true;
    if (target_) {
        target_->resolveAndShow(windowWidth, windowHeight);
    }
    if (writer_) {
        const int width = target_ ? outputs_.renderWidth : windowWidth;
        const int height = target_ ? outputs_.renderHeight : windowHeight;
        if (videoWidth_ == 0) {
            videoWidth_ = width;
            videoHeight_ = height;
        }
        FramePixels png;
        FramePixels video;
        writer_->take(png, video);
        if (!target_) {
            glReadBuffer(GL_BACK);
        }
        if (!outputs_.framesDir.empty()) {
            readBackPixels(png, width, height);
        }
        // A video keeps the size of its first frame.
        if (!outputs_.videoPath.empty()) {
            readBackPixels(video, videoWidth_, videoHeight_);
        }
        good = writer_->submit(frame, std::move(png), std::move(video), error);
    }
    if (target_) {
        target_->release();
    }
    return good;
}

bool ReplayCapture::finish(std::string& error) {
    return !writer_ || writer_->finish(error);
}

std::string ReplayCapture::abandon() {
    if (!writer_) {
        return "";
    }
    writer_->abandon();
    std::string left;
    if (!outputs_.videoPath.empty()) {
        left += "; no video written to " + printable(outputs_.videoPath);
    }
    if (!outputs_.framesDir.empty()) {
        const std::uint64_t written = writer_->framesWritten();
        left += "; " + printable(outputs_.framesDir) +
                (written == 0 ? " holds no frames"
                              : " holds frames 1 to " + std::to_string(written) + " only");
    }
    return left;
}
