/*
 * Reduces what a frame shows to two hashes, and to a text for messages. Each hash starts from
 * kHashStart and is passed through one value after another, so the order of the calls and the
 * width of each value are part of the result: changing either makes existing recordings differ.
 * Texture contents enter through a map of file hashes that the caller keeps between frames.
 */
#include "app/session_picture.h"

#include <cinttypes>
#include <cstdio>

#include "app/cloth_window.h"
#include "record/session_hash.h"
#include "render/texture_library.h"
#include "ui/force_panel.h"

namespace {

// Stands for "drawn without a texture" in the picture's hash.
constexpr std::uint64_t kNoTexture = 0;

// Copied into an array so that exactly the three coordinates are hashed, whatever the layout of
// Vec3.
std::uint64_t hashVec(const Vec3& v, std::uint64_t hash) {
    const float xyz[] = {v.x, v.y, v.z};
    return hashFloats(xyz, sizeof xyz / sizeof xyz[0], hash);
}

// Hashes the bytes as they lie in memory, so T must be a plain type without padding.
template <typename T> std::uint64_t hashValue(const T& value, std::uint64_t hash) {
    return hashBytes(&value, sizeof value, hash);
}

// The content hash of the file the cloth shows, or kNoTexture. A file that
// can no longer be read counts as a texture of its own, unlike any file.
std::uint64_t clothTexture(const Cloth& cloth, TextureFileHashes& files) {
    const TextureLibrary& library = TextureLibrary::instance();
    const auto entry = library.textures.find(cloth.textureName);
    if (entry == library.textures.end() || entry->second == 0) {
        return kNoTexture;
    }
    // A path found here is not read again: a file changed on disk keeps its first hash until the
    // caller replaces the entry.
    const auto known = files.find(cloth.texturePath);
    if (known != files.end()) {
        return known->second;
    }
    std::uint64_t hash = 0;
    std::string ignored;
    if (!hashFile(cloth.texturePath, hash, ignored)) {
        hash = ~kNoTexture;
    }
    // The value for an unreadable file is kept too, so the failed read is not repeated every
    // frame.
    files.emplace(cloth.texturePath, hash);
    return hash;
}

} // namespace

// Nothing separates one cloth from the next, and without particles the result is kHashStart.
std::uint64_t positionsHash(const ClothWindow& window) {
    std::uint64_t hash = kHashStart;
    for (const Cloth* cloth : window.cloths) {
        for (const Particle& particle : cloth->particles) {
            hash = hashVec(particle.position, hash);
        }
    }
    return hash;
}

std::uint64_t pictureHash(const ClothWindow& window, int width, int height,
                          TextureFileHashes& files) {
    const Camera& camera = *window.camera;
    std::uint64_t hash = kHashStart;
    hash = hashValue(width, hash);
    hash = hashValue(height, hash);
    hash = hashVec(camera.eye, hash);
    hash = hashVec(camera.target, hash);
    hash = hashVec(camera.up, hash);
    hash = hashValue(camera.pitch, hash);
    hash = hashValue(camera.yaw, hash);
    hash = hashValue(camera.zoom, hash);
    hash = hashValue(camera.fieldOfView, hash);
    hash = hashVec(window.ballCentre, hash);
    hash = hashValue(window.ballRadius, hash);
    for (const Cloth* cloth : window.cloths) {
        hash = hashValue(clothTexture(*cloth, files), hash);
    }
    for (const ForcePanel* panel : window.forcePanels) {
        hash = hashVec(panel->force, hash);
        // Cast so that the flag is hashed as one byte, whatever the size of bool.
        hash = hashValue(static_cast<std::uint8_t>(panel->enabled), hash);
    }
    return hash;
}

std::string describePicture(const ClothWindow& window, int width, int height,
                            TextureFileHashes& files) {
    const Camera& camera = *window.camera;
    char text[256];
    // %g prints six significant digits, so frames with different hashes can read the same:
    // 1.0000001 prints as 1. The up vector, the field of view and the panels' forces are hashed
    // but not printed.
    std::snprintf(text, sizeof text,
                  "window %dx%d, eye (%g, %g, %g), target (%g, %g, %g), pitch %g, yaw %g, "
                  "zoom %g, ball (%g, %g, %g) radius %g",
                  width, height, double(camera.eye.x), double(camera.eye.y), double(camera.eye.z),
                  double(camera.target.x), double(camera.target.y), double(camera.target.z),
                  double(camera.pitch), double(camera.yaw), camera.zoom,
                  double(window.ballCentre.x), double(window.ballCentre.y),
                  double(window.ballCentre.z), double(window.ballRadius));
    std::string out = text;
    for (const Cloth* cloth : window.cloths) {
        const std::uint64_t texture = clothTexture(*cloth, files);
        out += texture == kNoTexture ? ", no texture" : ", texture " + hexHash(texture);
    }
    out += ", " + std::to_string(window.forcePanels.size()) + " force lines";
    return out;
}
