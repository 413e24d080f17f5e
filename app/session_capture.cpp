#include "app/session_capture.h"

#include <GL/gl.h>

#include <cinttypes>
#include <cstdio>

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
        writer_ = std::make_unique<FrameWriter>(FrameOutputs{outputs_.framesDir, outputs_.overwrite,
                                                             outputs_.videoPath, outputs_.ffmpeg,
                                                             outputs_.fps});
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

void ReplayCapture::abandon(std::uint64_t framesDone) {
    if (writer_) {
        writer_->abandon();
    }
    if (!outputs_.videoPath.empty()) {
        std::fprintf(stderr, "veldrune: no video written to %s\n",
                     printable(outputs_.videoPath).c_str());
    }
    if (!outputs_.framesDir.empty()) {
        std::fprintf(stderr, "veldrune: %s holds frames 1 to %" PRIu64 " only\n",
                     printable(outputs_.framesDir).c_str(), framesDone);
    }
}
