#pragma once
// Appends a session's events to its file as they happen.

#include <cstdio>
#include <string>

#include "record/session.h"

// Appends events to a session file, each flushed to the system as it is
// written, so that a program ended by a signal leaves every line it wrote.
class SessionWriter {
  public:
    SessionWriter() = default;
    ~SessionWriter();
    SessionWriter(const SessionWriter&) = delete;
    SessionWriter& operator=(const SessionWriter&) = delete;

    // Creates the file and writes the header. A path that exists (or a
    // link) is refused unless `overwrite`, which empties a regular file.
    bool open(const std::string& path, bool overwrite, std::string& error);
    void write(const SessionEvent& event);
    // False once a write has failed (disk full, file gone).
    bool good() const { return good_; }

  private:
    void put(const std::string& line);

    std::FILE* file_ = nullptr;
    bool good_ = true;
};
