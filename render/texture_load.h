#pragma once

// The middle stage of a texture load, with no GL call: the file read once
// into memory, checked, hashed, decoded (SOIL, our Radiance decoder, or the
// second decoder for a variant SOIL refuses) and made into the levels GL is
// handed. TextureLibrary::startLoad makes the work on the event thread,
// prepareLoad runs on any thread, TextureLibrary::finishLoad uploads on the
// event thread (render/texture_library.h).

#include <atomic>
#include <cstdint>
#include <string>

#include "render/texture_prepare.h"

// Without a current context GL answers nothing and makes no texture.
inline constexpr const char* kNoContextFailure =
    "Failed to generate an OpenGL texture name; missing OpenGL context?";

struct TextureLoadWork {
    std::string path;
    std::string name;
    // The name already holds a texture: nothing is read.
    bool alreadyLoaded = false;
    // What the context current at the start offers a new texture.
    TextureCaps caps;
    // Set from any thread to stop the preparation at its next stage (a
    // decoder's own work runs to its end); the load then uploads nothing.
    std::atomic<bool> cancel{false};
    // What the preparation made.
    PreparedTexture texture;
    // "" on success, else the reason its error line gives.
    std::string failure;
    // FNV-1a (record/session_hash.h) of the bytes read, which are the bytes
    // decoded; 0 when nothing was read.
    std::uint64_t contentHash = 0;
};

// Stage 2. A cancel seen between stages leaves the failure empty; nothing
// escapes: a stage that throws (out of memory, say) fails the load with its
// text.
void prepareLoad(TextureLoadWork& work);
