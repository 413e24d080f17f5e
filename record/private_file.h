#pragma once
// A file written where nobody else can reach it until it is finished: in a
// folder of its own made with mkdtemp beside its destination (so on the same
// file system, and under a name nobody can guess or plant a link at), then
// renamed into place. A file that does not finish leaves nothing behind.

#include <string>

#include "base/path_parts.h"

class PrivateFile {
  public:
    PrivateFile() = default;
    // Removes the file and its folder unless it was put in place.
    ~PrivateFile();
    PrivateFile(const PrivateFile&) = delete;
    PrivateFile& operator=(const PrivateFile&) = delete;

    // Makes the private folder beside `destination`; the file to write is
    // path(), named as the destination is (a program may choose its format
    // by the name's extension). False with a one-line reason.
    bool create(const std::string& destination, std::string& error);
    const std::string& path() const { return path_; }
    const std::string& destination() const { return destination_; }
    // Renames the finished file to its destination: over a file (or a link,
    // which goes, not what it points to) there only when `replace`.
    bool putInPlace(bool replace, std::string& error);
    // Removes the file and the folder now.
    void remove();

  private:
    std::string folder_;
    std::string path_;
    std::string destination_;
};
