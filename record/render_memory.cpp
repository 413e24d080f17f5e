/*
 * Adds up the memory a render needs per pixel, and lowers the frames ahead and the workers until
 * the sum fits a budget. planRender() asks renderBytes() again after each step down, so the plan
 * it fills in carries the bytes of its own final counts.
 */
#include "record/render_memory.h"

#include <algorithm>

#include "record/video_pipe.h"

namespace {
constexpr std::uint64_t kColourBytes = 4;
constexpr std::uint64_t kDepthBytes = 4;
constexpr std::uint64_t kReadBackBytes = 4;
constexpr std::uint64_t kRgbBytes = 3;
constexpr std::uint64_t kMegabyte = 1 << 20;
} // namespace

std::uint64_t renderBytes(const RenderRequest& request, std::size_t framesAhead, unsigned workers) {
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(request.width) * static_cast<std::uint64_t>(request.height);
    std::uint64_t framebuffer = 0;
    if (request.offscreen) {
        // A plain framebuffer (0 samples) still stores one sample per pixel.
        const std::uint64_t samples = static_cast<std::uint64_t>(std::max(request.samples, 1));
        framebuffer = samples * (kColourBytes + kDepthBytes) + kResolvedBuffers * kColourBytes;
    }
    const std::uint64_t inFlight =
        (request.png ? kReadBackBytes : 0) + (request.video ? kReadBackBytes : 0);
    const std::uint64_t scratch =
        (request.png ? 2 * kRgbBytes : 0) + (request.video ? kRgbBytes : 0);
    const std::uint64_t ring =
        request.video ? videoRingFrames(pixels * kRgbBytes, kVideoPipeBytes) * kRgbBytes : 0;
    // For 1920x1080 offscreen with 4 samples, PNG only, 2 frames ahead and 2 workers: 40 + 4 * 4 +
    // 2 * 6 = 68 bytes a pixel, 141004800 in all.
    return pixels * (framebuffer + (framesAhead + workers) * inFlight + workers * scratch + ring);
}

bool planRender(const RenderRequest& request, std::uint64_t budget, RenderPlan& plan,
                std::string& error) {
    unsigned workers = std::max(request.workers, 1u);
    std::size_t ahead = std::max<std::size_t>(request.framesAhead, 1);
    // Neither count drops below 1, so the loop ends even when nothing fits.
    while (renderBytes(request, ahead, workers) > budget && (ahead > 1 || workers > 1)) {
        if (ahead > 1) {
            --ahead;
        } else {
            --workers;
        }
    }
    // Filled in on failure too, with the smallest plan tried.
    plan = RenderPlan{ahead, workers, renderBytes(request, ahead, workers)};
    if (plan.bytes <= budget) {
        return true;
    }
    error = "--size " + std::to_string(request.width) + "x" + std::to_string(request.height) +
            ": a render of that size needs " + std::to_string(plan.bytes / kMegabyte) +
            " MB of memory, more than the " + std::to_string(budget / kMegabyte) +
            " MB a render may take";
    return false;
}
