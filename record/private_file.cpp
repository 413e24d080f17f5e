/*
 * Holds an unfinished file in a new mkdtemp folder beside its destination and moves it there once
 * it is complete. create() sets the folder and the path to write, the caller writes the file, and
 * putInPlace() renames or links it. An empty folder_ means nothing is held, so remove() may run at
 * any time, from the destructor too.
 */
#include "record/private_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
constexpr const char* kFolderPattern = ".veldrune-part-XXXXXX";
} // namespace

PrivateFile::~PrivateFile() {
    remove();
}

bool PrivateFile::create(const std::string& destination, std::string& error) {
    remove();
    const std::string folder = folderOf(destination);
    std::string pattern = (folder == "/" ? "" : folder) + "/" + kFolderPattern;
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkdtemp writes the real name over the X's, so it needs a writable buffer with its
    // terminating zero.
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        error = "cannot write in " + folder + ": " + std::strerror(errno);
        return false;
    }
    folder_ = name.data();
    path_ = folder_ + "/" + std::string(fileNameOf(destination));
    destination_ = destination;
    return true;
}

bool PrivateFile::putInPlace(bool replace, std::string& error) {
    int moved = replace ? std::rename(path_.c_str(), destination_.c_str())
                        : renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, destination_.c_str(),
                                    RENAME_NOREPLACE);
    // A file system without RENAME_NOREPLACE: a hard link fails on a name
    // that exists just the same.
    if (moved != 0 && !replace && errno == EINVAL) {
        moved = link(path_.c_str(), destination_.c_str());
    }
    if (moved != 0) {
        error = destination_ + ": " +
                (errno == EEXIST ? std::string("exists; --overwrite replaces it")
                                 : std::string(std::strerror(errno)));
        // The file and its folder stay after a failure, until remove() or the destructor.
        return false;
    }
    // Gone from the folder either way (after a link it has two names).
    unlink(path_.c_str());
    // Emptied so that remove() is left with the folder alone.
    path_.clear();
    remove();
    return true;
}

void PrivateFile::remove() {
    if (folder_.empty()) {
        return;
    }
    if (!path_.empty()) {
        unlink(path_.c_str());
    }
    rmdir(folder_.c_str());
    folder_.clear();
    path_.clear();
}
