#pragma once
// What the command line asks of a session, under one name from the option to
// the recorder, the replay and the frame writer: --frames DIR is framesDir
// all the way, --no-check is noCheck.

#include <cstddef>
#include <string>

struct SessionOptions {
    // --record FILE, with --overwrite replacing one that exists.
    std::string recordPath;
    // --replay FILE.
    std::string replayPath;
    // --texture-dir DIR: where a texture file gone from its recorded path is
    // looked for by its name.
    std::string textureDir;
    // --frames DIR: DIR/frame-NNNNNN.png for each frame, numbered from 1.
    std::string framesDir;
    // --video FILE: the frames into a video through ffmpeg.
    std::string videoPath;
    // --fps N: the frames a second of what --frames and --video write.
    int fps = 60;
    // --size WxH: frames drawn offscreen at this size; 0 when not given.
    int renderWidth = 0;
    int renderHeight = 0;
    // --overwrite: --record, --frames and --video may replace files already
    // there (never written through).
    bool overwrite = false;
    // --no-check: a replay renders without comparing the frames' hashes.
    bool noCheck = false;
    // --every-frame: one output frame for each frame drawn, not one for each
    // 1/fps of the session's own time.
    bool everyFrame = false;
    // --quiet: no progress line.
    bool quiet = false;

    // Not options: the ffmpeg program found for --video; the threads
    // writing the frames (0: by the machine's cores) and the frames drawn
    // ahead of them (0: the writer's default), fitted to memory; whether a
    // progress line is shown (standard error a terminal, not --quiet).
    std::string ffmpeg;
    unsigned workers = 0;
    std::size_t framesAhead = 0;
    bool progress = false;
};
