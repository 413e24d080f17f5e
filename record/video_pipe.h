#pragma once
// Frames to a video file through the ffmpeg program: raw RGB rows on its
// standard input, top row first and already of even sides, so that ffmpeg
// runs no filter of its own but the colour conversion, on its own thread
// (waking helper threads for a frame of a window's size costs it more than
// the conversion). ffmpeg runs with a fixed argument list, never through a
// shell; the output path is the one variable, and reaches ffmpeg as a file
// (never an option or another protocol). The video is written in a private
// folder beside the path and renamed to it once ffmpeg has succeeded, so
// that a render that fails leaves nothing looking finished. ffmpeg is asked
// to report errors only: any word it says on standard error, any status but
// 0 and any frame it does not take whole make the video a failure.

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

#include "record/private_file.h"

// The ffmpeg found on PATH, or empty.
std::string findFfmpeg();

// ffmpeg's arguments for a video of width x height (even sides) at `fps`
// into `output` (a "file:" name), from raw RGB frames on its standard input.
std::vector<std::string> videoArguments(const std::string& ffmpeg, int width, int height, int fps,
                                        const std::string& output);

// The first line of what ffmpeg said, as one printable line starting
// "ffmpeg: " (empty when it said nothing), with the private file it wrote
// named by the user's path.
std::string ffmpegMessageLine(const std::string& said, const std::string& privatePath,
                              const std::string& userPath);

// ffmpeg takes frames in bursts as its encoder's threads free up: a pipe
// holding about a frame lets the replay draw on meanwhile. At most what the
// system allows without privileges.
constexpr std::size_t kVideoPipeBytes = 1 << 20;

// The buffers a video of frames of `frameBytes` keeps handed to a pipe of
// `pipeBytes` by reference (0: frames are written by copy).
std::size_t videoRingFrames(std::size_t frameBytes, std::size_t pipeBytes);

class VideoPipe {
  public:
    VideoPipe() = default;
    ~VideoPipe();
    VideoPipe(const VideoPipe&) = delete;
    VideoPipe& operator=(const VideoPipe&) = delete;

    // Starts ffmpeg writing the video for `path` at `fps` frames a second
    // from frames of width x height pixels. Odd sides are padded with a
    // black column or row on the right or at the bottom (the encoder needs
    // even ones). A file at `path` is replaced at the end only if `replace`.
    bool start(const std::string& ffmpeg, const std::string& path, bool replace, int width,
               int height, int fps, std::string& error);
    // One frame of the size started with, as videoRows makes it. False once
    // ffmpeg takes no more, with what it said.
    bool write(const std::vector<std::uint8_t>& rows, std::string& error);
    // Ends the input, waits for ffmpeg and puts the video at its path;
    // false when ffmpeg failed (nothing is left then), with one line.
    bool finish(std::string& error);
    // Stops ffmpeg and removes what it wrote.
    void abandon();

  private:
    // Closes the input, stops ffmpeg when `stop`, waits for it and for the
    // reader of its messages; its status, -1 when none was started.
    int endChild(bool stop);
    // What ffmpeg said, as one line, or `otherwise` when it said nothing.
    std::string ffmpegSaid(const std::string& otherwise) const;

    pid_t child_ = -1;
    int input_ = -1;
    std::size_t frameBytes_ = 0;
    // The frames handed to the pipe, which ffmpeg may not have read yet.
    std::vector<std::vector<std::uint8_t>> ring_;
    std::size_t next_ = 0;
    // ffmpeg's standard error, read on a thread of its own: its first bytes
    // are kept, the rest dropped.
    std::thread messageReader_;
    std::string messages_;
    PrivateFile file_;
    bool replace_ = false;
};

// Rows of `width` x `height` pixels, bottom row first, RGB or (when `bgra`)
// BGRA, as ffmpeg takes them into `out`: RGB, top row first, sides rounded up
// to even ones with black on the right and at the bottom.
void videoRows(const std::uint8_t* pixels, bool bgra, int width, int height,
               std::vector<std::uint8_t>& out);
