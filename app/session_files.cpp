/*
 * Walks a session's events in order to settle its texture files by content hash and to find its
 * first window size. checkSessionFiles() stops at the first file that is gone or different and
 * leaves the reason in `error`; events it has already passed keep any new path they were given.
 */
#include "app/session_files.h"

#include "record/session_hash.h"

namespace {

std::string at(const SessionEvent& event) {
    return "line " + std::to_string(event.line) + ": ";
}

std::string fileName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool checkSessionFiles(Session& session, const std::string& textureDir, std::string& error) {
    for (SessionEvent& event : session.events) {
        // A cancelled dialog, or a default texture that could not be hashed when recorded, has ok
        // false and names no file to check.
        const bool named = (event.kind == SessionEventKind::Dialog && event.ok) ||
                           (event.kind == SessionEventKind::DefaultTexture && event.ok);
        if (!named) {
            continue;
        }
        std::uint64_t hash = 0;
        std::string reason;
        // Only a file that cannot be hashed is looked for elsewhere: one that is there with other
        // content is refused further down, without trying the folder.
        if (!hashFile(event.text, hash, reason)) {
            const std::string name = fileName(event.text);
            const std::string moved = textureDir + "/" + name;
            std::uint64_t movedHash = 0;
            std::string ignored;
            // With textureDir "tex", "/data/flag.png" is tried as "tex/flag.png". A path ending in
            // "/" or a dot name leaves no file to try.
            if (textureDir.empty() || name.empty() || name == "." || name == ".." ||
                !hashFile(moved, movedHash, ignored)) {
                error = at(event) + "texture file '" + event.text + "' is gone (" + reason + ")" +
                        (textureDir.empty() ? "; --texture-dir DIR looks for it by name in DIR"
                                            : ", and '" + moved + "' is no replacement");
                return false;
            }
            if (movedHash != event.hash) {
                error = at(event) + "texture file '" + moved + "' (for '" + event.text +
                        "', which is gone) differs from the recorded one (content hash " +
                        hexHash(movedHash) + ", recorded " + hexHash(event.hash) + ")";
                return false;
            }
            // The replay takes its paths from the events.
            event.text = moved;
            continue;
        }
        if (hash != event.hash) {
            error = at(event) + "texture file '" + event.text +
                    "' differs from the recorded one (content hash " + hexHash(hash) +
                    ", recorded " + hexHash(event.hash) + ")";
            return false;
        }
    }
    return true;
}

// Without a Size event, width and height are left as they were.
bool firstWindowSize(const Session& session, int& width, int& height) {
    for (const SessionEvent& event : session.events) {
        if (event.kind == SessionEventKind::Size) {
            width = event.width;
            height = event.height;
            return true;
        }
    }
    return false;
}
