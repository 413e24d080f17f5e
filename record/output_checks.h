#pragma once
// A replay's outputs, checked before its first frame is drawn, so that a
// render that cannot be written is refused at once rather than after some
// frames. Each check is false with one line naming the path as given.

#include <chrono>
#include <string>

// --frames DIR: made when missing (its parent must exist); a folder it must
// be, one we can write in, and one holding no frame files unless
// `overwrite`.
bool prepareFramesFolder(const std::string& dir, bool overwrite, std::string& error);

// --video FILE: its folder exists; FILE is no folder, device or FIFO (a
// link is judged by what it points to), and is refused when it exists (a
// link too) unless `overwrite`.
bool checkVideoPath(const std::string& path, bool overwrite, std::string& error);

// ffmpeg (at `ffmpeg`) asked once, with the arguments the video will have,
// to write two frames of 2 x 2 pixels at `fps` into a file named as FILE in
// a private folder beside it: so that its folder can be written in and its
// extension names a container ffmpeg writes our frames into. An ffmpeg
// that has not answered within `timeout` (it takes some 50 ms) is ended and
// refused: the program does not start to wait on it.
constexpr std::chrono::milliseconds kVideoProbeTimeout{10000};
bool checkVideoContainer(const std::string& ffmpeg, const std::string& path, int fps,
                         std::string& error,
                         std::chrono::milliseconds timeout = kVideoProbeTimeout);
