#pragma once
// What a replay's render holds in memory at its peak, in bytes, so that any
// size is either rendered within kRenderMemoryBytes or refused before its
// first frame. Per pixel of the frame:
// - the GL's framebuffer (--size): samples x (colour 4 + depth 4), and the
//   plain colour buffers the samples are resolved into by turns (4 each);
// - each frame in flight (drawn ahead, or in a worker's hands): its BGRA
//   read-back for the PNG file and for the video (4 each);
// - each worker's own buffers: a PNG's filtered rows and their deflated
//   bound (3 + 3), the video's RGB rows (3);
// - the video's frames handed to ffmpeg's pipe by reference (3 each).
// The window's own buffers, the textures and ffmpeg (a process of its own)
// are not counted.

#include <cstdint>
#include <string>

constexpr std::uint64_t kRenderMemoryBytes = std::uint64_t{1} << 30;

// The plain colour buffers of an offscreen render: one frame's is read back
// while the next is drawn and resolved into the other.
constexpr int kResolvedBuffers = 2;

struct RenderPlan {
    // Frames drawn ahead of the workers, and the workers.
    std::size_t framesAhead = 0;
    unsigned workers = 0;
    // What that holds, in bytes.
    std::uint64_t bytes = 0;
};

struct RenderRequest {
    int width = 0;
    int height = 0;
    // The GL framebuffer's samples (0: a plain one), when drawn offscreen.
    bool offscreen = false;
    int samples = 0;
    bool png = false;
    bool video = false;
    // The workers and frames ahead wanted, at most.
    unsigned workers = 1;
    std::size_t framesAhead = 1;
};

std::uint64_t renderBytes(const RenderRequest& request, std::size_t framesAhead, unsigned workers);

// The most workers and frames ahead, up to those asked for, that fit within
// `budget` (fewer frames ahead first, then fewer workers); false with one
// line when even one of each does not.
bool planRender(const RenderRequest& request, std::uint64_t budget, RenderPlan& plan,
                std::string& error);
