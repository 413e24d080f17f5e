#pragma once
// Frames to a video file through the ffmpeg program: raw RGB rows on its
// standard input, top row first and already of even sides, so that ffmpeg
// runs no filter of its own but the colour conversion, on its own thread
// (waking helper threads for a frame of a window's size costs it more than
// the conversion). ffmpeg runs with a fixed argument list, never through a
// shell; the output path is the one variable, and reaches ffmpeg as a file
// (never an option or another protocol). The video is written beside the
// path under a hidden name and renamed to it once ffmpeg has succeeded, so
// that a render that fails leaves nothing looking finished.

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// The ffmpeg found on PATH, or empty.
std::string findFfmpeg();

class VideoPipe {
  public:
    VideoPipe() = default;
    ~VideoPipe();
    VideoPipe(const VideoPipe&) = delete;
    VideoPipe& operator=(const VideoPipe&) = delete;

    // Starts ffmpeg writing `path` at `fps` frames a second from frames of
    // width x height pixels. Odd sides are padded with a black column or row
    // on the right or at the bottom (the encoder needs even ones).
    bool start(const std::string& ffmpeg, const std::string& path, int width, int height, int fps,
               std::string& error);
    // One frame of the size started with, as videoRows makes it.
    bool write(const std::vector<std::uint8_t>& rows, std::string& error);
    // Ends the input, waits for ffmpeg and puts the video at its path;
    // false when ffmpeg failed (nothing is left then).
    bool finish(std::string& error);
    // Stops ffmpeg and removes what it wrote.
    void abandon();

  private:
    void endChild(bool stop, int& status);

    pid_t child_ = -1;
    int input_ = -1;
    std::size_t frameBytes_ = 0;
    // The frames handed to the pipe, which ffmpeg may not have read yet.
    std::vector<std::vector<std::uint8_t>> ring_;
    std::size_t next_ = 0;
    std::string partPath_;
    std::string finalPath_;
};

// Rows of `width` x `height` pixels, bottom row first, RGB or (when `bgra`)
// BGRA, as ffmpeg takes them into `out`: RGB, top row first, sides rounded up
// to even ones with black on the right and at the bottom.
void videoRows(const std::uint8_t* pixels, bool bgra, int width, int height,
               std::vector<std::uint8_t>& out);

// The name a video is written under until it is finished: hidden, beside
// `path`, keeping its extension (ffmpeg chooses the format by it).
std::string partialVideoPath(const std::string& path);
