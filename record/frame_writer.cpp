#include "record/frame_writer.h"

#include <cinttypes>
#include <cstdio>

#include "record/png_file.h"

namespace {
// Frames drawn ahead of the worker: enough to ride out one slow frame,
// few enough that a 1920 x 1080 render holds under 50 MB.
constexpr std::size_t kFramesAhead = 4;
} // namespace

void bgraToRgb(FramePixels& pixels) {
    if (!pixels.bgra) {
        return;
    }
    const std::size_t count =
        static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height);
    std::uint8_t* bytes = pixels.bytes.data();
    // Each RGB pixel lands at or before the BGRA one it comes from.
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t blue = bytes[4 * i];
        const std::uint8_t green = bytes[4 * i + 1];
        const std::uint8_t red = bytes[4 * i + 2];
        bytes[3 * i] = red;
        bytes[3 * i + 1] = green;
        bytes[3 * i + 2] = blue;
    }
    pixels.bytes.resize(count * 3);
    pixels.bgra = false;
}

FrameWriter::FrameWriter(FrameOutputs outputs) : outputs_(std::move(outputs)) {
    worker_ = std::thread([this] { run(); });
}

FrameWriter::~FrameWriter() {
    abandon();
}

void FrameWriter::take(FramePixels& png, FramePixels& video) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() + inHand_ < kFramesAhead || stopping_; });
    ++inHand_;
    const auto reuse = [this](FramePixels& pixels) {
        if (!spare_.empty()) {
            pixels = std::move(spare_.back());
            spare_.pop_back();
        }
    };
    reuse(png);
    reuse(video);
}

bool FrameWriter::submit(std::uint64_t frame, FramePixels png, FramePixels video,
                         std::string& error) {
    std::unique_lock<std::mutex> lock(mutex_);
    --inHand_;
    if (!error_.empty()) {
        error = error_;
        return false;
    }
    queue_.push_back(Job{frame, std::move(png), std::move(video)});
    changed_.notify_all();
    return true;
}

void FrameWriter::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty() || stopping_; });
            if (queue_.empty()) {
                return;
            }
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        std::string error;
        const bool ok = write(job, error);
        std::unique_lock<std::mutex> lock(mutex_);
        spare_.push_back(std::move(job.png));
        spare_.push_back(std::move(job.video));
        if (!ok && error_.empty()) {
            error_ = error;
            queue_.clear();
        }
        changed_.notify_all();
    }
}

bool FrameWriter::write(Job& job, std::string& error) {
    if (!error_.empty()) {
        return false; // read without the lock: only this thread sets it
    }
    bgraToRgb(job.png);
    if (!outputs_.framesDir.empty()) {
        char name[40];
        std::snprintf(name, sizeof name, "/frame-%06" PRIu64 ".png", job.frame);
        if (!writePng(outputs_.framesDir + name, outputs_.replace, job.png.width, job.png.height,
                      job.png.bytes.data(), pngScratch_, error)) {
            return false;
        }
    }
    if (!outputs_.videoPath.empty()) {
        if (!videoStarted_) {
            videoStarted_ = true;
            if (!video_.start(outputs_.ffmpeg, outputs_.videoPath, job.video.width,
                              job.video.height, outputs_.fps, error)) {
                return false;
            }
        }
        if (!video_.write(job.video.bytes.data(), job.video.bgra, error)) {
            return false;
        }
    }
    return true;
}

void FrameWriter::stopWorker() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    if (worker_.joinable()) {
        worker_.join();
    }
}

bool FrameWriter::finish(std::string& error) {
    stopWorker();
    if (!error_.empty()) {
        error = error_;
        video_.abandon();
        return false;
    }
    return video_.finish(error);
}

void FrameWriter::abandon() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        queue_.clear();
    }
    stopWorker();
    video_.abandon();
}
