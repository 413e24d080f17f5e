#include "base/message.h"

#include <cstdio>

namespace {
constexpr const char* kPrefix = "veldrune: ";
} // namespace

void tellUser(const std::string& line) {
    // One call, so that lines of two threads never interleave.
    std::fprintf(stderr, "%s%s\n", kPrefix, line.c_str());
}

std::string userLine(const std::string& line) {
    return kPrefix + line;
}
