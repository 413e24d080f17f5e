// libFuzzer target: bytes go through the session reader. What it accepts is
// written back and read again, which must give the same events to the bit:
// the writer and the reader agree on every value the reader lets through,
// and no accepted file asks for more frames than it has lines.
// Built by tools/fuzz/run-session-fuzz.sh with clang, AddressSanitizer and
// UndefinedBehaviorSanitizer.

#include "record/session.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Session session;
    std::string error;
    if (!parseSession(text, session, error)) {
        if (error.empty() || error.find('\n') != std::string::npos ||
            error.rfind("line ", 0) != 0) {
            std::fprintf(stderr, "session fuzzer: malformed error '%s'\n", error.c_str());
            std::abort();
        }
        return 0;
    }
    // Frames run on by one, so a replay's length is bounded by the file's.
    if (session.lastFrame > session.events.size()) {
        std::fprintf(stderr, "session fuzzer: %llu frames from %zu events\n",
                     static_cast<unsigned long long>(session.lastFrame), session.events.size());
        std::abort();
    }
    std::string written = sessionHeader(session.version);
    for (const SessionEvent& event : session.events) {
        written += formatSessionEvent(event);
    }
    Session again;
    if (!parseSession(written, again, error) || again.events.size() != session.events.size() ||
        again.lastFrame != session.lastFrame) {
        std::fprintf(stderr, "session fuzzer: written form not read back: %s\n", error.c_str());
        std::abort();
    }
    for (std::size_t i = 0; i < session.events.size(); ++i) {
        if (!(again.events[i] == session.events[i])) {
            std::fprintf(stderr, "session fuzzer: event %zu changed: %s", i,
                         formatSessionEvent(session.events[i]).c_str());
            std::abort();
        }
    }
    return 0;
}
