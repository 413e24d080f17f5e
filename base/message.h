#pragma once
// The program's one voice on standard error: every message a user reads there
// is one line, after the program's one prefix. (Lines meant for standard
// output, such as a texture load's result, are written where they arise.)

#include <string>

// Writes "veldrune: LINE" and a newline to standard error, at once (standard
// error is unbuffered). Safe on any thread; not in a signal handler.
void tellUser(const std::string& line);

// "veldrune: LINE", as tellUser writes it: for a caller that keeps the line
// or writes it in place (a progress line).
std::string userLine(const std::string& line);
