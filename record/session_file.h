#pragma once
// Reading a session file safely: only a regular file or a pipe, never more
// than a session can hold.

#include <functional>
#include <string>

#include "record/session.h"

// Reads and parses a regular file or a pipe (a pipe with no writer yet is
// waited for); anything else, or more than kMaximumSessionBytes, is refused
// before it is read whole. Errors also name the file. A pipe that brings
// nothing for kPipeQuietMs has `waiting` called, once, and is read on.
bool readSessionFile(const std::string& path, Session& session, std::string& error,
                     const std::function<void()>& waiting = {});

constexpr int kPipeQuietMs = 1000;
