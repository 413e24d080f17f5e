/*
 * Hashes a replayed frame as the recorder did and compares it with its recorded line, positions
 * first. The picture is hashed only when the positions match, so `what` names the first difference
 * alone.
 */
#include "app/session_frame_check.h"

#include "record/session_hash.h"

bool frameMatches(const ClothWindow& window, const SessionEvent& recorded, int width, int height,
                  TextureFileHashes& textureFiles, std::string& what) {
    const std::uint64_t hash = positionsHash(window);
    if (hash != recorded.hash) {
        what = "the cloth's positions hash to " + hexHash(hash) + ", the recording has " +
               hexHash(recorded.hash) + " (line " + std::to_string(recorded.line) + ")";
        return false;
    }
    if (!recorded.hasPicture) {
        return true;
    }
    const std::uint64_t picture = pictureHash(window, width, height, textureFiles);
    if (picture != recorded.picture) {
        // Two hashes cannot say what changed, so the frame's inputs follow in words.
        what = "what the frame shows hashes to " + hexHash(picture) + ", the recording has " +
               hexHash(recorded.picture) + " (line " + std::to_string(recorded.line) +
               "); it shows " + describePicture(window, width, height, textureFiles);
        return false;
    }
    return true;
}
