#pragma once
// A replay's frames, written off the event thread: each frame read back is
// handed over and the next drawn while workers compress the PNG files (each
// frame's on its own, several at once) and feed ffmpeg (in the order the
// frames were given). A few frames wait at most, so memory stays bounded and
// a slow disk slows the replay rather than filling memory.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "record/session_options.h"
#include "record/video_pipe.h"

// Frames drawn ahead of those the workers write (unless SessionOptions'
// framesAhead says otherwise): enough to ride out a slow frame, few enough
// that a 1920 x 1080 render to PNG files and a video with 6 workers holds
// about 350 MB.
constexpr std::size_t kDefaultFramesAhead = 3;
// At most this many workers: past it the replay's own drawing is the limit.
constexpr unsigned kMostFrameWorkers = 6;
// Workers for a machine of `cores`: half of them, as the replay's drawing
// and ffmpeg take the rest.
unsigned frameWorkersFor(unsigned cores);

// One frame's pixels, rows bottom first (as OpenGL reads them): RGB, or
// BGRA (what GL drivers keep, read back without converting), which the
// worker makes RGB before writing.
struct FramePixels {
    int width = 0;
    int height = 0;
    bool bgra = false;
    std::vector<std::uint8_t> bytes;
};

// BGRA pixels made RGB in place, alpha dropped.
void bgraToRgb(FramePixels& pixels);

class FrameWriter {
  public:
    // Writes to options.framesDir (replacing frame files there only with
    // options.overwrite) and options.videoPath (through options.ffmpeg at
    // options.fps, over a file there only with options.overwrite), on
    // options.workers threads (0: by the machine's cores), with
    // options.framesAhead frames drawn ahead (0: kDefaultFramesAhead).
    explicit FrameWriter(SessionOptions options);
    ~FrameWriter();
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // Buffers to read the next frame into: for its PNG file and for the
    // video (which keeps the size of its first frame). Waits while the
    // workers are behind by the most frames allowed.
    void take(FramePixels& png, FramePixels& video);
    // Hands the frame over, numbered from 1 on by one. False (with the first
    // error) once writing has failed; the video is then stopped.
    bool submit(std::uint64_t frame, FramePixels png, FramePixels video, std::string& error);
    // Writes what is waiting, ends the video and puts it at its path.
    bool finish(std::string& error);
    // Writes the PNG files of what is waiting (every frame handed over has
    // its file, unless writing failed), stops ffmpeg and removes the video.
    void abandon();
    // N where frames 1 to N all have their PNG files, each written whole (a
    // frame whose file failed leaves none).
    std::uint64_t framesWritten();

  private:
    struct Job {
        std::uint64_t frame = 0;
        FramePixels png;
        FramePixels video;
    };
    // A worker's own buffers, kept from frame to frame.
    struct Scratch {
        std::vector<std::uint8_t> png;
        std::vector<std::uint8_t> video;
    };
    void run();
    bool write(Job& job, Scratch& scratch, std::string& error);
    // The frame's turn at the video, once every frame before it has had its.
    bool writeVideo(const Job& job, const std::vector<std::uint8_t>& rows, std::string& error);
    // Whether a frame before this one failed.
    bool failedBefore(std::uint64_t frame);
    void stopWorkers();

    SessionOptions outputs_;
    // Used by one worker at a time, in frame order (videoTurn_).
    VideoPipe video_;
    bool videoStarted_ = false;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    std::vector<FramePixels> spare_;
    std::size_t inHand_ = 0; // buffers taken and not yet handed back
    bool stopping_ = false;
    // Set by abandon: what is still written is the PNG files.
    bool videoDropped_ = false;
    // The frame whose turn at the video it is, and the last handed over.
    std::uint64_t videoTurn_ = 1;
    std::uint64_t lastSubmitted_ = 0;
    // The frames whose files are written: all up to writtenThrough_, and
    // those past it in writtenAhead_ (workers finish out of order).
    std::uint64_t writtenThrough_ = 0;
    std::set<std::uint64_t> writtenAhead_;
    std::size_t framesAhead_ = kDefaultFramesAhead;
    // The first failure, and the frame it came from: frames before it are
    // still written whole, those after it no more.
    std::string error_;
    std::uint64_t errorFrame_ = 0;
    std::vector<std::thread> workers_;
};
