#include "render/texture_pipeline.h"

#include <SOIL/SOIL.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

void runInPlace(const std::function<void()>& work) {
    work();
}

namespace {

constexpr const char* kCancelled = "cancelled";

// SOIL keeps the reason of its last failure in a global that a failure
// without a reason of its own leaves as it was (some JPEGs it cannot read
// fail so). Opening the empty path fails with a known text, which stands for
// "no reason" after a load of a file that could be opened.
constexpr const char* kSoilOpenFailure = "Unable to open file";
constexpr const char* kSoilGaveNoReason = "SOIL could not decode the image";

bool canOpen(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}

std::string soilFailure() {
    const char* reason = SOIL_last_result();
    return reason != nullptr && std::strcmp(reason, kSoilOpenFailure) != 0 ? reason
                                                                           : kSoilGaveNoReason;
}

struct SoilImageFree {
    void operator()(unsigned char* pixels) const { SOIL_free_image_data(pixels); }
};

// Prepares into `texture`, turning a cancel or an exception of a stage into
// the load's failure: the work handed to a runner throws nothing, whichever
// thread it runs on.
void prepareInto(PreparedTexture& texture, TextureLoad& load, const unsigned char* pixels,
                 int width, int height, int channels, const TextureCaps& caps,
                 TextureWorkers& workers, const std::atomic<bool>* cancel,
                 const std::function<void()>& pixelsRead) {
    try {
        texture =
            prepareTexture(pixels, width, height, channels, caps, workers, cancel, pixelsRead);
    } catch (const TextureLoadCancelled&) {
        load.cancelled = true;
        load.failure = kCancelled;
    } catch (const std::exception& error) {
        load.failure = std::string("The texture could not be made: ") + error.what();
    } catch (...) {
        load.failure = "The texture could not be made";
    }
}

// The upload, unless the first stage failed or the load was cancelled after it.
TextureLoad finished(TextureLoad load, const PreparedTexture& texture,
                     const std::atomic<bool>* cancel) {
    if (load.failure.empty() && cancel != nullptr && cancel->load()) {
        load.cancelled = true;
        load.failure = kCancelled;
    }
    if (load.failure.empty()) {
        load.id = uploadTexture(texture, &load.failure);
    }
    return load;
}

} // namespace

TextureLoad prepareTextureFile(const std::string& path, const TextureCaps& caps,
                               PreparedTexture& texture, const std::atomic<bool>* cancel,
                               TextureWorkers& workers) {
    TextureLoad load;
    if (!canOpen(path)) {
        load.failure = kSoilOpenFailure;
        return load;
    }
    int width = 0, height = 0, channels = 0;
    SOIL_load_image("", &width, &height, &channels, SOIL_LOAD_AUTO);
    std::unique_ptr<unsigned char, SoilImageFree> pixels(
        SOIL_load_image(path.c_str(), &width, &height, &channels, SOIL_LOAD_AUTO));
    if (!pixels) {
        load.failure = soilFailure();
        return load;
    }
    // An image of no texels is a failure of SOIL's, like a null result.
    if (width <= 0 || height <= 0 || channels < 1 || channels > 4) {
        load.failure = kSoilGaveNoReason;
        return load;
    }
    prepareInto(texture, load, pixels.get(), width, height, channels, caps, workers, cancel,
                [&pixels] { pixels.reset(); });
    return load;
}

TextureLoad preparePixels(const unsigned char* pixels, int width, int height, int channels,
                          const TextureCaps& caps, PreparedTexture& texture,
                          const std::atomic<bool>* cancel, TextureWorkers& workers,
                          const std::function<void()>& pixelsRead) {
    TextureLoad load;
    prepareInto(texture, load, pixels, width, height, channels, caps, workers, cancel, pixelsRead);
    return load;
}

TextureLoad loadTextureFile(const std::string& path, const CpuStageRunner& runStage,
                            const std::atomic<bool>* cancel, TextureWorkers& workers) {
    const TextureCaps caps = queryTextureCaps();
    if (caps.maxTextureSize <= 0) {
        return TextureLoad{0, kNoContextFailure, false};
    }
    TextureLoad load;
    PreparedTexture texture;
    runStage([&] { load = prepareTextureFile(path, caps, texture, cancel, workers); });
    return finished(std::move(load), texture, cancel);
}

TextureLoad createTextureFromPixels(const unsigned char* pixels, int width, int height,
                                    int channels, const CpuStageRunner& runStage,
                                    const std::atomic<bool>* cancel, TextureWorkers& workers) {
    const TextureCaps caps = queryTextureCaps();
    if (caps.maxTextureSize <= 0) {
        return TextureLoad{0, kNoContextFailure, false};
    }
    TextureLoad load;
    PreparedTexture texture;
    runStage([&] {
        load = preparePixels(pixels, width, height, channels, caps, texture, cancel, workers);
    });
    return finished(std::move(load), texture, cancel);
}
