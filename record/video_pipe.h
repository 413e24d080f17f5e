#pragma once
// Frames to a video file through the ffmpeg program: raw RGB rows on its
// standard input. ffmpeg runs with a fixed argument list, never through a
// shell; the output path is the one variable, and cannot be taken for an
// option.

#include <cstdint>
#include <string>
#include <sys/types.h>

// The ffmpeg found on PATH, or empty.
std::string findFfmpeg();

class VideoPipe {
  public:
    VideoPipe() = default;
    ~VideoPipe();
    VideoPipe(const VideoPipe&) = delete;
    VideoPipe& operator=(const VideoPipe&) = delete;

    // Starts ffmpeg writing `path` at `fps` frames a second from frames of
    // width x height pixels.
    bool start(const std::string& ffmpeg, const std::string& path, int width, int height, int fps,
               std::string& error);
    // One frame, bottom row first (as OpenGL reads it).
    bool write(const std::uint8_t* rgb, std::string& error);
    // Ends the input and waits for ffmpeg; false when it failed.
    bool finish(std::string& error);

  private:
    pid_t child_ = -1;
    int input_ = -1;
    std::size_t frameBytes_ = 0;
};
