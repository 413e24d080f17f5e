/*
 * Checks and parses the text of a session into events. parseSession() cuts it into lines, checks
 * the header, and has each other line split into tokens, which parseEvent() reads through a Fields
 * cursor in the order the event's kind demands. A fault anywhere in a line is thrown as a
 * LineError and caught in parseSession(), which adds the line number and stops. The order of
 * frames and their times spans lines, so it is checked there and not in parseEvent().
 */
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "record/session.h"
#include "record/session_names.h"
#include "record/session_tokens.h"

namespace {

// Pointer positions within a window of the largest size, and a margin
// around it (a drag goes on outside the window).
constexpr int kMaximumCoordinate = 1 << 16;
// GLUT numbers the three buttons and the wheel's directions from 0.
constexpr int kMaximumButton = 31;
// A popup lists no more items than this.
constexpr int kMaximumItem = 1 << 16;

// Carries the reason without the line number, which the code that throws it does not know.
class LineError {
  public:
    std::string message;
};

// Reads the tokens of one line in order, throwing LineError at the first fault.
class Fields {
  public:
    // Keeps a reference, so the tokens must outlive this object.
    explicit Fields(const std::vector<SessionToken>& tokens) : tokens_(tokens) {}

    // Steps past the token and returns a reference into the vector, good until the vector is
    // filled again. The other readers go through here, so running out of tokens is reported in one
    // place, with the name of the field that was due.
    const SessionToken& next(const char* what) {
        if (index_ >= tokens_.size()) {
            throw LineError{std::string("missing ") + what};
        }
        return tokens_[index_++];
    }
    // Quoted text is refused even when its content would fit: "5" in quotes is not a number here.
    std::string word(const char* what) {
        const SessionToken& token = next(what);
        if (token.quoted) {
            throw LineError{std::string("expected ") + what + ", found quoted text"};
        }
        return token.text;
    }
    std::string quoted(const char* what) {
        const SessionToken& token = next(what);
        if (!token.quoted) {
            throw LineError{std::string("expected ") + what + " in double quotes"};
        }
        return token.text;
    }
    // Both bounds are allowed values. from_chars skips no spaces, takes no plus sign and reports
    // overflow in its status. The check on the end refuses a number with something after it, such
    // as 12x, which would otherwise pass as 12.
    long long integer(const char* what, long long minimum, long long maximum) {
        const std::string text = word(what);
        long long value = 0;
        const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (status != std::errc() || end != text.data() + text.size() || value < minimum ||
            value > maximum) {
            throw LineError{std::string("bad ") + what + " '" + text + "'"};
        }
        return value;
    }
    // Frames count from 1, so 0 is refused; the unsigned type makes from_chars refuse a minus
    // sign.
    std::uint64_t frame() {
        const std::string text = word("frame number");
        std::uint64_t value = 0;
        const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (status != std::errc() || end != text.data() + text.size() || value == 0) {
            throw LineError{"bad frame number '" + text + "'"};
        }
        return value;
    }
    // A count of microseconds up to `maximum`: decimal digits, no sign.
    std::uint64_t microseconds(const char* what, std::uint64_t maximum) {
        const std::string text = word(what);
        std::uint64_t value = 0;
        const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (status != std::errc() || end != text.data() + text.size() || value > maximum) {
            throw LineError{std::string("bad ") + what + " '" + text + "'"};
        }
        return value;
    }
    // A 64-bit float written in C's hexadecimal form (%a), exact to the bit.
    double hexFloat(const char* what) {
        const std::string text = word(what);
        // strtod alone would also take leading spaces, decimal numbers, "inf" and "nan". The
        // prefix rules these out, and the finite check catches a hexadecimal value too large for a
        // double, such as 0x1p+2000.
        const bool hex = text.rfind("0x", 0) == 0 || text.rfind("-0x", 0) == 0;
        char* end = nullptr;
        errno = 0;
        const double value = std::strtod(text.c_str(), &end);
        if (!hex || end != text.c_str() + text.size() || !std::isfinite(value)) {
            throw LineError{std::string("bad ") + what + " '" + text + "'"};
        }
        return value;
    }
    std::uint64_t hash() {
        const std::string text = word("hash");
        std::uint64_t value = 0;
        const auto [end, status] =
            std::from_chars(text.data(), text.data() + text.size(), value, 16);
        // The exact length makes leading zeros compulsory, so a hash that lost a digit is refused
        // and not read as a smaller number. A 0x prefix fails too, since from_chars stops at the
        // x.
        if (text.size() != kSessionHashDigits || status != std::errc() ||
            end != text.data() + text.size()) {
            throw LineError{"bad hash '" + text + "'"};
        }
        return value;
    }
    // The reverse of sessionWindowName(): 0 for the palette, otherwise the panel's number.
    int window() {
        const std::string text = word("window");
        if (text == kPaletteWindowName) {
            return 0;
        }
        const std::size_t prefix = std::strlen(kPanelWindowName);
        int number = 0;
        if (text.rfind(kPanelWindowName, 0) == 0 && text.size() > prefix) {
            const char* first = text.data() + prefix;
            const auto [end, status] = std::from_chars(first, text.data() + text.size(), number);
            // A leading zero is refused so that each panel has one spelling: 7 passes, 07 does
            // not. The upper bound is the most panels that can be open at once.
            if (status == std::errc() && end == text.data() + text.size() && number >= 1 &&
                number <= kMaximumForcePanels && first[0] != '0') {
                return number;
            }
        }
        throw LineError{"bad window '" + text + "'"};
    }
    // Checks the characters alone; whether the window has such a widget is not known here.
    std::string widget() {
        const std::string text = word("widget");
        for (const char ch : text) {
            const bool allowed = (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-';
            if (!allowed) {
                throw LineError{"bad widget name '" + text + "'"};
            }
        }
        return text;
    }
    // Must follow the last field, or extra tokens on a line would go unnoticed.
    void end() {
        if (index_ < tokens_.size()) {
            throw LineError{"unexpected '" + tokens_[index_].text + "' at the end of the line"};
        }
    }

  private:
    const std::vector<SessionToken>& tokens_;
    std::size_t index_ = 0;
};

// Fields that the kind does not use keep their defaults, so events parsed from equal fields
// compare equal.
SessionEvent parseEvent(const std::vector<SessionToken>& tokens, int version) {
    Fields fields(tokens);
    const std::string kind = fields.word("event");
    SessionEvent event;
    bool known = false;
    for (const SessionKindName& entry : kSessionKindNames) {
        if (kind == entry.name) {
            event.kind = entry.kind;
            known = true;
        }
    }
    if (!known) {
        throw LineError{"unknown event '" + kind + "'"};
    }
    event.frame = fields.frame();
    switch (event.kind) {
    case SessionEventKind::Size:
        event.width = static_cast<int>(fields.integer("width", 1, kMaximumSessionSide));
        event.height = static_cast<int>(fields.integer("height", 1, kMaximumSessionSide));
        break;
    case SessionEventKind::Press:
    case SessionEventKind::Release:
        event.button = static_cast<int>(fields.integer("button", 0, kMaximumButton));
        // After the button, a press or release has the same two coordinates as a motion.
        [[fallthrough]];
    case SessionEventKind::Motion:
    case SessionEventKind::Drag:
        event.x = static_cast<int>(fields.integer("x", -kMaximumCoordinate, kMaximumCoordinate));
        event.y = static_cast<int>(fields.integer("y", -kMaximumCoordinate, kMaximumCoordinate));
        break;
    case SessionEventKind::Slider:
        event.window = fields.window();
        event.widget = fields.widget();
        event.value = fields.hexFloat("slider value");
        break;
    case SessionEventKind::Check:
        event.window = fields.window();
        event.widget = fields.widget();
        event.state = static_cast<int>(fields.integer("state", 0, 1));
        break;
    case SessionEventKind::Button:
        event.window = fields.window();
        event.widget = fields.widget();
        break;
    case SessionEventKind::Popup:
        event.window = fields.window();
        event.widget = fields.widget();
        event.item = static_cast<int>(fields.integer("item", 0, kMaximumItem));
        break;
    case SessionEventKind::Close:
        event.window = fields.window();
        if (event.window == 0) {
            throw LineError{"only a force panel's close is recorded"};
        }
        break;
    case SessionEventKind::Dialog: {
        // Taken with next() and not word(), because here the quotes carry meaning: a bare
        // cancelled is the user's refusal, the same word in quotes is a path.
        const SessionToken& answer = fields.next("path or 'cancelled'");
        if (!answer.quoted && answer.text == "cancelled") {
            event.ok = false;
        } else if (answer.quoted) {
            event.text = answer.text;
            event.hash = fields.hash();
        } else {
            throw LineError{"expected a path in double quotes or 'cancelled'"};
        }
        break;
    }
    case SessionEventKind::Load: {
        const std::string outcome = fields.word("'ok' or 'failed'");
        if (outcome == "failed") {
            event.ok = false;
            // The reason follows a failure alone; after "ok" the line must end.
            event.text = fields.quoted("reason");
        } else if (outcome != "ok") {
            throw LineError{"expected 'ok' or 'failed', found '" + outcome + "'"};
        }
        break;
    }
    case SessionEventKind::DefaultTexture: {
        event.text = fields.quoted("path");
        const SessionToken& hash = fields.next("hash");
        if (!hash.quoted && hash.text == "none") {
            event.ok = false;
        } else {
            // The token is already taken from the line, so a second cursor over a copy of it
            // applies the same hash checks. The temporary vector lives to the end of this
            // statement, longer than the reference to it is used.
            event.hash = Fields(std::vector<SessionToken>{hash}).hash();
        }
        break;
    }
    case SessionEventKind::Frame:
        event.hash = fields.hash();
        // A version 1 line has the positions' hash alone, version 2 adds the picture's, version 3
        // the time. A field from a later version than the header names is left over and refused by
        // end().
        if (version >= 2) {
            event.hasPicture = true;
            event.picture = fields.hash();
        }
        if (version >= 3) {
            event.hasTime = true;
            event.time = fields.microseconds("frame time", kMaximumSessionMicroseconds);
        }
        break;
    }
    fields.end();
    return event;
}

// One line whatever the file held: a message may quote a token read from
// quoted text, which can hold any byte.
std::string lineError(int line, const std::string& message) {
    return "line " + std::to_string(line) + ": " + printable(message);
}

} // namespace

bool parseSession(std::string_view text, Session& session, std::string& error) {
    // Clears what an earlier parse left in the caller's session. After a failure it holds the
    // events read before the fault.
    session = Session();
    int lineNumber = 0;
    std::uint64_t lastTime = 0;
    // Declared outside the loop and passed to the tokenizer again for each line.
    std::vector<SessionToken> tokens;
    std::size_t start = 0;
    while (start < text.size()) {
        ++lineNumber;
        std::size_t newline = text.find('\n', start);
        if (newline == std::string_view::npos) {
            // A recorder stopped mid-write leaves part of a line: what came
            // before it is whole. A first line without its end is no session.
            if (lineNumber > 1) {
                session.warning = "line " + std::to_string(lineNumber) +
                                  " has no end (the recording was cut short); it is dropped";
                break;
            }
            // Lets a header without a newline be checked like any other; start then passes the end
            // of the text and the loop stops.
            newline = text.size();
        }
        const std::string_view line = text.substr(start, newline - start);
        // For "a\nb\n" start goes 0, 2, 4 and the loop ends, so a final newline makes no empty
        // last line.
        start = newline + 1;
        if (lineNumber == 1) {
            const std::string magic = std::string(kSessionMagic) + " ";
            if (line.rfind(magic, 0) != 0) {
                error = lineError(1, "not a Veldrune session (it must begin with \"" +
                                         std::string(kSessionMagic) + " " +
                                         std::to_string(kSessionFormatVersion) + "\")");
                return false;
            }
            const std::string_view version = line.substr(magic.size());
            bool known = false;
            for (int v = kOldestSessionFormatVersion; v <= kSessionFormatVersion; ++v) {
                // Compared as text, so 03 or a space after the number is refused where a parsed
                // number would pass.
                if (version == std::to_string(v)) {
                    session.version = v;
                    known = true;
                }
            }
            if (!known) {
                error = lineError(1, "session format version '" + std::string(version) +
                                         "' is not supported (this Veldrune reads versions " +
                                         std::to_string(kOldestSessionFormatVersion) + " to " +
                                         std::to_string(kSessionFormatVersion) + ")");
                return false;
            }
            continue;
        }
        // Skipped lines still count in lineNumber, so messages match the file. The header was
        // handled above, so a comment cannot come before it.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        try {
            std::string tokenError;
            if (!tokenizeSessionLine(line, tokens, tokenError)) {
                throw LineError{tokenError};
            }
            SessionEvent event = parseEvent(tokens, session.version);
            event.line = lineNumber;
            // Every frame has its frame line, in order, and an event comes
            // before the frame line of the frame it arrived before: all but
            // that frame's number are damage.
            if (event.frame != session.lastFrame + 1) {
                // With lastFrame at 4, events must say 5 until frame 5's own line raises it; a
                // repeated frame and a skipped one both end here.
                throw LineError{"frame " + std::to_string(event.frame) +
                                " is out of order (the next frame is " +
                                std::to_string(session.lastFrame + 1) + ")"};
            }
            if (event.kind == SessionEventKind::Frame) {
                // The clock is monotonic: a frame drawn before the one before
                // it is damage.
                if (event.hasTime && event.time < lastTime) {
                    throw LineError{"frame " + std::to_string(event.frame) + "'s time " +
                                    std::to_string(event.time) + " us is before frame " +
                                    std::to_string(session.lastFrame) + "'s, " +
                                    std::to_string(lastTime) + " us"};
                }
                // Two frames with the same time pass. Before version 3 there is no time and this
                // stays 0.
                lastTime = event.time;
                session.lastFrame = event.frame;
            }
            // Moved from, so this comes after the last use of the event.
            session.events.push_back(std::move(event));
        } catch (const LineError& fault) {
            error = lineError(lineNumber, fault.message);
            return false;
        }
    }
    if (lineNumber == 0) {
        error = lineError(1, "the file is empty");
        return false;
    }
    if (session.lastFrame == 0) {
        // A header alone, or events with no frame line after them, gives nothing to replay. The
        // number reported is that of the last line reached.
        error = lineError(lineNumber, "the session ends before its first frame");
        return false;
    }
    return true;
}
