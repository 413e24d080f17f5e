/*
 * Moves frames from the drawing thread through a bounded queue to worker threads, which write PNG
 * files in any order and feed one video strictly by frame number. The caller pairs each take with
 * one submit and ends with finish or abandon; pixel buffers circulate back through spare_. One
 * mutex guards the shared state and one condition variable announces each change, so every waiter
 * tests its own condition again on waking. The first failing frame decides the error: frames
 * before it are still written, later ones are skipped.
 */
#include "record/frame_writer.h"

#include <algorithm>
#include <cassert>
#include <cinttypes>
#include <cstdio>

#include "record/png_file.h"

unsigned frameWorkersFor(unsigned cores) {
    // The lower bound also covers hardware_concurrency returning 0 when it cannot tell: 0 gives 1
    // worker, 5 cores give 2, and 16 give 8, cut to 6.
    return std::clamp(cores / 2, 1u, kMostFrameWorkers);
}

void bgraToRgb(FramePixels& pixels) {
    if (!pixels.bgra) {
        return;
    }
    const std::size_t count =
        static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height);
    std::uint8_t* bytes = pixels.bytes.data();
    // Each RGB pixel lands at or before the BGRA one it comes from.
    for (std::size_t i = 0; i < count; ++i) {
        // All three bytes are read before any is written, since the two ranges overlap: pixel 0
        // writes red over its own blue, and pixel 1 reads bytes 4 to 6 and writes 3 to 5.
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

FrameWriter::FrameWriter(SessionOptions options) : outputs_(std::move(options)) {
    const unsigned workers = outputs_.workers > 0
                                 ? outputs_.workers
                                 : frameWorkersFor(std::thread::hardware_concurrency());
    if (outputs_.framesAhead > 0) {
        framesAhead_ = outputs_.framesAhead;
    }
    for (unsigned i = 0; i < workers; ++i) {
        workers_.emplace_back([this] { run(); });
    }
}

FrameWriter::~FrameWriter() {
    abandon();
}

void FrameWriter::take(FramePixels& png, FramePixels& video) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Both queued frames and buffers still out with the caller count against the limit; frames a
    // worker has already taken up do not. With a limit of 3, two queued and one in hand make the
    // next take wait.
    changed_.wait(lock, [this] { return queue_.size() + inHand_ < framesAhead_ || stopping_; });
    ++inHand_;
    // A spare buffer comes back with the size, layout flag and bytes of its last use, so the
    // caller must set them anew. Without a spare, the caller's own buffer stays as it is.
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
    // The place is given back before the error check, so a refused frame does not keep counting
    // against the limit.
    --inHand_;
    // The video takes the frames in turn by their numbers.
    assert(frame == ++lastSubmitted_);
    if (!error_.empty()) {
        error = error_;
        return false;
    }
    queue_.push_back(Job{frame, std::move(png), std::move(video)});
    // Callers of take, idle workers and workers awaiting their video turn share this condition
    // variable, so waking just one could pick a thread that cannot go on.
    changed_.notify_all();
    return true;
}

void FrameWriter::run() {
    Scratch scratch;
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty() || stopping_; });
            // Stopping ends a worker only once the queue is empty, so frames already handed over
            // are still worked through.
            if (queue_.empty()) {
                return;
            }
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        std::string error;
        const bool ok = write(job, scratch, error);
        std::unique_lock<std::mutex> lock(mutex_);
        if (ok && !outputs_.framesDir.empty()) {
            writtenAhead_.insert(job.frame);
            // Closes gaps as they fill: with writtenThrough_ at 1 and frame 3 done first, 3 waits
            // in the set; when 2 arrives, the loop steps over both and ends at 3.
            while (!writtenAhead_.empty() && *writtenAhead_.begin() == writtenThrough_ + 1) {
                writtenAhead_.erase(writtenAhead_.begin());
                ++writtenThrough_;
            }
        }
        spare_.push_back(std::move(job.png));
        spare_.push_back(std::move(job.video));
        // The workers take frames in order, so the queue holds only later
        // ones. A frame that gave way to a later one's failure says nothing.
        if (!ok && !error.empty() && (error_.empty() || job.frame < errorFrame_)) {
            // An earlier frame's failure replaces a later one's: if frame 5 fails and then frame
            // 4, the error kept is that of 4.
            error_ = error;
            errorFrame_ = job.frame;
            queue_.clear();
        }
        changed_.notify_all();
    }
}

bool FrameWriter::failedBefore(std::uint64_t frame) {
    std::unique_lock<std::mutex> lock(mutex_);
    return !error_.empty() && errorFrame_ < frame;
}

bool FrameWriter::write(Job& job, Scratch& scratch, std::string& error) {
    // False with `error` left empty tells run that this frame was skipped and has no failure of
    // its own to record.
    if (failedBefore(job.frame)) {
        return false;
    }
    if (!outputs_.framesDir.empty()) {
        bgraToRgb(job.png);
        char name[40];
        std::snprintf(name, sizeof name, "/frame-%06" PRIu64 ".png", job.frame);
        if (!writePng(outputs_.framesDir + name, outputs_.overwrite, job.png.width, job.png.height,
                      job.png.bytes.data(), scratch.png, error)) {
            return false;
        }
    }
    if (outputs_.videoPath.empty()) {
        return true;
    }
    videoRows(job.video.bytes.data(), job.video.bgra, job.video.width, job.video.height,
              scratch.video);
    return writeVideo(job, scratch.video, error);
}

bool FrameWriter::writeVideo(const Job& job, const std::vector<std::uint8_t>& rows,
                             std::string& error) {
    const std::uint64_t frame = job.frame;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Workers pop frames in order, so every earlier frame is already with some worker and the
        // turn comes round. A frame whose PNG fails never advances the turn; the waiters are then
        // released by error_.
        changed_.wait(lock,
                      [&] { return videoTurn_ == frame || !error_.empty() || videoDropped_; });
        if (!error_.empty() || videoDropped_) {
            // Its turn passes: an error ends the video anyway, and a dropped
            // one takes no more frames.
            ++videoTurn_;
            changed_.notify_all();
            // A dropped video still counts as success, so the PNG just written is recorded; after
            // an error the result is false with no message.
            return videoDropped_;
        }
    }
    // Only the worker whose turn it is gets here.
    bool ok = true;
    // The mutex is not held from here on, so other threads can go on while ffmpeg takes its input;
    // the turn alone keeps video_ and videoStarted_ to one worker.
    if (!videoStarted_) {
        videoStarted_ = true;
        ok = video_.start(outputs_.ffmpeg, outputs_.videoPath, outputs_.overwrite, job.video.width,
                          job.video.height, outputs_.fps, error);
    }
    ok = ok && video_.write(rows, error);
    std::unique_lock<std::mutex> lock(mutex_);
    ++videoTurn_;
    changed_.notify_all();
    return ok;
}

void FrameWriter::stopWorkers() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    // Joined without the mutex, which the workers need to finish. The joinable test lets the
    // destructor come through here again after finish.
    for (std::thread& worker : workers_) {
        if (worker.joinable()) {
            worker.join();
        }
    }
}

bool FrameWriter::finish(std::string& error) {
    stopWorkers();
    // With all workers joined, error_ and video_ can be used without the lock.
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
        // Set before the workers are stopped, so that those waiting for a turn give it up and the
        // queued frames go to PNG files alone.
        videoDropped_ = true;
        changed_.notify_all();
    }
    stopWorkers();
    video_.abandon();
}

std::uint64_t FrameWriter::framesWritten() {
    std::unique_lock<std::mutex> lock(mutex_);
    return writtenThrough_;
}
