/*
 * Turns recorded window, widget, dialog and frame events into lines of text and back.
 * SessionWriter puts the header and then one line for each event through formatSessionEvent().
 * Reading goes from openSessionFile() and readCapped() to parseSession(), which cuts each line
 * with tokenize() and lets parseEvent() take the tokens in order through Fields. A fault inside a
 * line is thrown as LineError and becomes a false return with a line number in parseSession(). For
 * each kind, formatSessionEvent() and parseEvent() must name the same fields in the same order, or
 * recordings cannot be read back.
 */
#include "record/session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "record/session_hash.h"

namespace {

constexpr const char* kMagic = "veldrune-session";
constexpr int kHashDigits = 16;
constexpr const char* kPaletteWindow = "palette";
constexpr const char* kPanelWindow = "panel";
// Pointer positions within a window of the largest size, and a margin
// around it (a drag goes on outside the window).
constexpr int kMaximumCoordinate = 1 << 16;
// GLUT numbers the three buttons and the wheel's directions from 0.
constexpr int kMaximumButton = 31;
// A popup lists no more items than this.
constexpr int kMaximumItem = 1 << 16;

struct KindName {
    SessionEventKind kind;
    const char* name;
};
// Both directions use this table: kindName() writes from it and parseEvent() looks names up in it.
// A kind without an entry would be written as ?, which the reader refuses as an unknown event.
constexpr KindName kKindNames[] = {
    {SessionEventKind::Size, "size"},
    {SessionEventKind::Press, "press"},
    {SessionEventKind::Release, "release"},
    {SessionEventKind::Motion, "motion"},
    {SessionEventKind::Drag, "drag"},
    {SessionEventKind::Slider, "slider"},
    {SessionEventKind::Check, "check"},
    {SessionEventKind::Button, "button"},
    {SessionEventKind::Popup, "popup"},
    {SessionEventKind::Close, "close"},
    {SessionEventKind::Dialog, "dialog"},
    {SessionEventKind::Load, "load"},
    {SessionEventKind::DefaultTexture, "default-texture"},
    {SessionEventKind::Frame, "frame"},
};

const char* kindName(SessionEventKind kind) {
    for (const KindName& entry : kKindNames) {
        if (entry.kind == kind) {
            return entry.name;
        }
    }
    return "?";
}

// A control byte as \xHH, any other byte as it is: the text stays on its line.
void appendPrintable(std::string& out, char ch) {
    // Plain char may be signed; without the cast a UTF-8 byte such as 0xc3 would be negative and
    // count as a control byte.
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7f) {
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
        out += escaped;
    } else {
        out += ch;
    }
}

// Quoted text: backslash, double quote and control bytes escaped; other
// bytes (UTF-8 included) as they are.
std::string quote(const std::string& text) {
    // A text of the letter a, a double quote and a newline comes out as "a\"\x0a", which
    // tokenize() turns back into the same three characters.
    std::string out = "\"";
    for (const char ch : text) {
        if (ch == '\\' || ch == '"') {
            out += '\\';
        }
        appendPrintable(out, ch);
    }
    return out + "\"";
}

std::string windowName(int window) {
    return window == 0 ? kPaletteWindow : kPanelWindow + std::to_string(window);
}

// One line cut into tokens; a token that began with a quote is unquoted.
struct Token {
    std::string text;
    // Kept because quoting changes the meaning: an unquoted cancelled is a dialog that gave no
    // file, the same word in quotes is a path.
    bool quoted = false;
};

// Thrown by Fields and parseEvent() and caught in parseSession(). It does not derive from
// std::exception, so a new caller of those functions needs a handler for this very type.
class LineError {
  public:
    std::string message;
};

int hexDigit(char ch) {
    if (ch >= '0' && ch <= '9') {
        return ch - '0';
    }
    if (ch >= 'a' && ch <= 'f') {
        return ch - 'a' + 10;
    }
    if (ch >= 'A' && ch <= 'F') {
        return ch - 'A' + 10;
    }
    return -1;
}

// Cuts at spaces, a run of them counting as one separator. A pair of quotes with nothing between
// gives an empty quoted token, whereas an unquoted token has at least one character. On failure
// tokens keeps what was read before the fault, so it is of use only after a true return.
bool tokenize(std::string_view line, std::vector<Token>& tokens, std::string& error) {
    tokens.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        Token token;
        if (line[i] == '"') {
            token.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char ch = line[i++];
                if (ch == '"') {
                    closed = true;
                    break;
                }
                if (ch != '\\') {
                    if (static_cast<unsigned char>(ch) < 0x20) {
                        error = "control byte inside quoted text";
                        return false;
                    }
                    token.text += ch;
                    continue;
                }
                if (i >= line.size()) {
                    // A backslash was the last byte: closed stays false and the missing quote is
                    // reported below.
                    break;
                }
                const char escaped = line[i++];
                if (escaped == '\\' || escaped == '"') {
                    token.text += escaped;
                } else if (escaped == 'x' && i + 1 < line.size() && hexDigit(line[i]) >= 0 &&
                           hexDigit(line[i + 1]) >= 0) {
                    // The condition above made sure that both digits exist; \x0a gives 0 * 16 +
                    // 10, a newline.
                    token.text += static_cast<char>(hexDigit(line[i]) * 16 + hexDigit(line[i + 1]));
                    i += 2;
                } else {
                    error = "unknown escape in quoted text";
                    return false;
                }
            }
            if (!closed) {
                error = "quoted text without its closing quote";
                return false;
            }
            if (i < line.size() && line[i] != ' ') {
                error = "no space after quoted text";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ') {
                const auto byte = static_cast<unsigned char>(line[i]);
                // Only printable ASCII may stand outside quotes. A carriage return (0x0d) is
                // refused too, so event lines must end in a bare newline.
                if (byte < 0x21 || byte >= 0x7f) {
                    char text[48];
                    std::snprintf(text, sizeof text, "unexpected byte 0x%02x", byte);
                    error = text;
                    return false;
                }
                token.text += line[i++];
            }
        }
        tokens.push_back(std::move(token));
    }
    return true;
}

// Reads the tokens of one line in order, throwing LineError at the first fault.
class Fields {
  public:
    // Holds a reference: the token vector must outlive this object.
    explicit Fields(const std::vector<Token>& tokens) : tokens_(tokens) {}

    const Token& next(const char* what) {
        if (index_ >= tokens_.size()) {
            throw LineError{std::string("missing ") + what};
        }
        return tokens_[index_++];
    }
    std::string word(const char* what) {
        const Token& token = next(what);
        if (token.quoted) {
            throw LineError{std::string("expected ") + what + ", found quoted text"};
        }
        return token.text;
    }
    std::string quoted(const char* what) {
        const Token& token = next(what);
        if (!token.quoted) {
            throw LineError{std::string("expected ") + what + " in double quotes"};
        }
        return token.text;
    }
    // The whole token must be the number: 12x stops before the end of the text, +5 is rejected by
    // from_chars, and a value too large for long long comes back with an error status. Both limits
    // are themselves allowed values.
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
    // Numbers start at 1; 0 is refused because parseSession() uses 0 in lastFrame for no frame
    // yet.
    std::uint64_t frame() {
        const std::string text = word("frame number");
        std::uint64_t value = 0;
        const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (status != std::errc() || end != text.data() + text.size() || value == 0) {
            throw LineError{"bad frame number '" + text + "'"};
        }
        return value;
    }
    // A 64-bit float written in C's hexadecimal form (%a), exact to the bit.
    double hexFloat(const char* what) {
        const std::string text = word(what);
        // strtod would also take decimal numbers, inf and nan, so the 0x prefix is demanded
        // separately.
        const bool hex = text.rfind("0x", 0) == 0 || text.rfind("-0x", 0) == 0;
        char* end = nullptr;
        errno = 0;
        // 0x1.8p+1 gives 1.5 * 2 = 3. A number too large for a double comes back as infinity and
        // is refused by the isfinite() test.
        const double value = std::strtod(text.c_str(), &end);
        if (!hex || end != text.c_str() + text.size() || !std::isfinite(value)) {
            throw LineError{std::string("bad ") + what + " '" + text + "'"};
        }
        return value;
    }
    // Exactly 16 digits, so leading zeros must be written; 16 digits of 4 bits fill the 64-bit
    // value and cannot overflow it. from_chars takes no 0x prefix.
    std::uint64_t hash() {
        const std::string text = word("hash");
        std::uint64_t value = 0;
        const auto [end, status] =
            std::from_chars(text.data(), text.data() + text.size(), value, 16);
        if (text.size() != kHashDigits || status != std::errc() ||
            end != text.data() + text.size()) {
            throw LineError{"bad hash '" + text + "'"};
        }
        return value;
    }
    int window() {
        const std::string text = word("window");
        if (text == kPaletteWindow) {
            return 0;
        }
        const std::size_t prefix = std::strlen(kPanelWindow);
        int number = 0;
        if (text.rfind(kPanelWindow, 0) == 0 && text.size() > prefix) {
            const char* first = text.data() + prefix;
            const auto [end, status] = std::from_chars(first, text.data() + text.size(), number);
            // The number starts right after the prefix, so panel3 gives 3. The test for a leading
            // 0 refuses panel03, which leaves each panel a single spelling.
            if (status == std::errc() && end == text.data() + text.size() && number >= 1 &&
                number <= kMaximumForcePanels && first[0] != '0') {
                return number;
            }
        }
        throw LineError{"bad window '" + text + "'"};
    }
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
    void end() {
        if (index_ < tokens_.size()) {
            throw LineError{"unexpected '" + tokens_[index_].text + "' at the end of the line"};
        }
    }

  private:
    const std::vector<Token>& tokens_;
    std::size_t index_ = 0;
};

// Each line starts with the kind and the frame number; what follows depends on the kind, and
// fields a kind does not use keep their defaults. ok is only ever cleared here, so a success rests
// on it starting out true. version matters to the frame line alone.
SessionEvent parseEvent(const std::vector<Token>& tokens, int version) {
    Fields fields(tokens);
    const std::string kind = fields.word("event");
    SessionEvent event;
    bool known = false;
    for (const KindName& entry : kKindNames) {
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
        // Taken with next() because either form is valid here: a quoted path followed by a hash,
        // or the bare word cancelled with nothing after it.
        const Token& answer = fields.next("path or 'cancelled'");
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
            event.text = fields.quoted("reason");
        } else if (outcome != "ok") {
            throw LineError{"expected 'ok' or 'failed', found '" + outcome + "'"};
        }
        break;
    }
    case SessionEventKind::DefaultTexture: {
        event.text = fields.quoted("path");
        // The path is present even when there is no hash; ok then tells none apart from a hash of
        // zero.
        const Token& hash = fields.next("hash");
        if (!hash.quoted && hash.text == "none") {
            event.ok = false;
        } else {
            // Wraps the token again to use the same hash check. The temporary vector lives to the
            // end of this statement, as long as the Fields object that refers to it.
            event.hash = Fields(std::vector<Token>{hash}).hash();
        }
        break;
    }
    case SessionEventKind::Frame:
        event.hash = fields.hash();
        // Version 1 has one hash on the line and leaves hasPicture false; a second one there is
        // refused by end().
        if (version >= 2) {
            event.hasPicture = true;
            event.picture = fields.hash();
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

// For messages, not for the file: backslashes are not doubled, so the original text cannot be
// recovered from the result with certainty.
std::string printable(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        appendPrintable(out, ch);
    }
    return out;
}

// The line number is left out of the comparison: an event just made and the same event read from a
// file may differ there. Comparing bits also makes a NaN equal to itself.
bool SessionEvent::operator==(const SessionEvent& other) const {
    // Values compare by their bits, so that -0 and 0 differ.
    return kind == other.kind && frame == other.frame && window == other.window &&
           widget == other.widget && width == other.width && height == other.height &&
           button == other.button && x == other.x && y == other.y && state == other.state &&
           item == other.item && std::memcmp(&value, &other.value, sizeof value) == 0 &&
           text == other.text && hash == other.hash && hasPicture == other.hasPicture &&
           picture == other.picture && ok == other.ok;
}

std::string sessionHeader(int version) {
    return std::string(kMagic) + " " + std::to_string(version) + "\n";
}

// The reverse of parseEvent(). Only the quoted fields are escaped; widget goes out as it is, so it
// has to be a name that Fields::widget() accepts.
std::string formatSessionEvent(const SessionEvent& event) {
    std::string line = kindName(event.kind);
    line += ' ';
    line += std::to_string(event.frame);
    const auto add = [&line](const std::string& field) {
        line += ' ';
        line += field;
    };
    switch (event.kind) {
    case SessionEventKind::Size:
        add(std::to_string(event.width));
        add(std::to_string(event.height));
        break;
    case SessionEventKind::Press:
    case SessionEventKind::Release:
        add(std::to_string(event.button));
        [[fallthrough]];
    case SessionEventKind::Motion:
    case SessionEventKind::Drag:
        add(std::to_string(event.x));
        add(std::to_string(event.y));
        break;
    case SessionEventKind::Slider: {
        add(windowName(event.window));
        add(event.widget);
        char value[40];
        // %a keeps the value exact: 0.5 becomes 0x1p-1, and -0 keeps its sign. Infinity and NaN
        // have no 0x form, so hexFloat() would refuse them.
        std::snprintf(value, sizeof value, "%a", event.value);
        add(value);
        break;
    }
    case SessionEventKind::Check:
        add(windowName(event.window));
        add(event.widget);
        add(std::to_string(event.state));
        break;
    case SessionEventKind::Popup:
        add(windowName(event.window));
        add(event.widget);
        add(std::to_string(event.item));
        break;
    case SessionEventKind::Button:
        add(windowName(event.window));
        add(event.widget);
        break;
    case SessionEventKind::Close:
        add(windowName(event.window));
        break;
    case SessionEventKind::Dialog:
        if (event.ok) {
            add(quote(event.text));
            add(hexHash(event.hash));
        } else {
            add("cancelled");
        }
        break;
    case SessionEventKind::Load:
        if (event.ok) {
            add("ok");
        } else {
            add("failed");
            add(quote(event.text));
        }
        break;
    case SessionEventKind::DefaultTexture:
        add(quote(event.text));
        add(event.ok ? hexHash(event.hash) : "none");
        break;
    case SessionEventKind::Frame:
        add(hexHash(event.hash));
        // Without a picture the line has the form of version 1; under a header of version 2 the
        // reader would report the second hash as missing.
        if (event.hasPicture) {
            add(hexHash(event.picture));
        }
        break;
    }
    return line + "\n";
}

// Reads the header line, then one event a line, and stops at the first fault. session is cleared
// first and filled as lines are read, so after a false return it may hold the events before the
// fault. A cut-off last line is no failure: the call can return true with a warning set.
bool parseSession(std::string_view text, Session& session, std::string& error) {
    session = Session();
    int lineNumber = 0;
    std::vector<Token> tokens;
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
            // A lone first line without its newline is still checked, so a wrong file gets the
            // message about its header; a good header goes on to fail at the end for want of a
            // frame.
            newline = text.size();
        }
        const std::string_view line = text.substr(start, newline - start);
        start = newline + 1;
        if (lineNumber == 1) {
            const std::string magic = std::string(kMagic) + " ";
            if (line.rfind(magic, 0) != 0) {
                error = lineError(1, "not a Veldrune session (it must begin with \"" +
                                         std::string(kMagic) + " " +
                                         std::to_string(kSessionFormatVersion) + "\")");
                return false;
            }
            const std::string_view version = line.substr(magic.size());
            bool known = false;
            for (int v = kOldestSessionFormatVersion; v <= kSessionFormatVersion; ++v) {
                // Compared as text, so 01 or a trailing space is refused, where reading it as a
                // number might let it through.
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
        // Skipped lines still count in lineNumber. The # must be the first byte: after a space it
        // would be read as an event name.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        try {
            std::string tokenError;
            if (!tokenize(line, tokens, tokenError)) {
                throw LineError{tokenError};
            }
            SessionEvent event = parseEvent(tokens, session.version);
            event.line = lineNumber;
            // Every frame has its frame line, in order, and an event comes
            // before the frame line of the frame it arrived before: all but
            // that frame's number are damage.
            if (event.frame != session.lastFrame + 1) {
                throw LineError{"frame " + std::to_string(event.frame) +
                                " is out of order (the next frame is " +
                                std::to_string(session.lastFrame + 1) + ")"};
            }
            // From lastFrame 0, press 1 and then frame 1 are accepted; the frame line moves
            // lastFrame to 1, and from there on only events numbered 2 pass, up to and including
            // frame 2.
            if (event.kind == SessionEventKind::Frame) {
                session.lastFrame = event.frame;
            }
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
    // 0 means that no frame line was read. Events after the last frame line are no fault and stay
    // in the list with the next frame's number.
    if (session.lastFrame == 0) {
        error = lineError(lineNumber, "the session ends before its first frame");
        return false;
    }
    return true;
}

namespace {

// Reads what the descriptor holds up to the cap; false with the reason.
bool readCapped(int fd, std::string& text, std::string& error) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        // A signal interrupted the call before any data came, so nothing is lost by reading again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = std::strerror(errno);
            return false;
        }
        if (got == 0) {
            return true;
        }
        // Tested before the append, so text stays within the cap. openSessionFile() can check only
        // the size of a regular file; a pipe does not tell its length, and a file may grow while
        // it is read.
        if (text.size() + static_cast<std::size_t>(got) > kMaximumSessionBytes) {
            error = "longer than " + std::to_string(kMaximumSessionBytes >> 20) +
                    " MB, more than any session holds";
            return false;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// A regular file or a pipe, opened without side effects: anything else is
// refused by what stat says before it is opened, and again by what the open
// descriptor is (the path may have changed in between).
int openSessionFile(const std::string& path, std::string& error) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        error = std::strerror(errno);
        return -1;
    }
    const auto kindError = [&error](mode_t mode) {
        error = S_ISDIR(mode) ? "a folder, not a session file"
                              : "not a regular file or a pipe, so not a session file";
        return -1;
    };
    if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode)) {
        return kindError(info.st_mode);
    }
    // A pipe waits for its writer, as `cat` does; a regular file never blocks.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (S_ISREG(info.st_mode) ? O_NONBLOCK : 0);
    // For a regular file O_NONBLOCK is set in case a pipe has taken its place since stat(): the
    // open then returns at once.
    const int fd = open(path.c_str(), flags);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    if (fstat(fd, &info) != 0 || (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode))) {
        close(fd);
        return kindError(info.st_mode);
    }
    if (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > kMaximumSessionBytes) {
        close(fd);
        error = "longer than " + std::to_string(kMaximumSessionBytes >> 20) +
                " MB, more than any session holds";
        return -1;
    }
    return fd;
}

} // namespace

// The helpers report a bare reason and the path is put before it here, made printable because a
// file name may hold a newline.
bool readSessionFile(const std::string& path, Session& session, std::string& error) {
    const int fd = openSessionFile(path, error);
    if (fd < 0) {
        error = printable(path) + ": " + error;
        return false;
    }
    std::string text;
    const bool read = readCapped(fd, text, error);
    // Closed before the result is looked at, so both outcomes release the descriptor; readCapped()
    // has already turned errno into text.
    close(fd);
    if (!read) {
        error = printable(path) + ": " + error;
        return false;
    }
    if (!parseSession(text, session, error)) {
        error = printable(path) + ": " + error;
        return false;
    }
    return true;
}

SessionWriter::~SessionWriter() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

bool SessionWriter::open(const std::string& path, bool overwrite, std::string& error) {
    // Never through a link, and a file that exists is someone's recording.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK |
                      (overwrite ? O_TRUNC : O_EXCL);
    // The global open(), not this member. O_NONBLOCK makes a pipe without a reader fail at once
    // instead of waiting for one.
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        error = printable(path) + ": " +
                (errno == EEXIST ? std::string("exists; --overwrite replaces it")
                                 : std::string(std::strerror(errno)));
        return false;
    }
    struct stat info;
    // O_NOFOLLOW stops links alone; a device, or a pipe that has a reader, can still open and is
    // refused here.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = printable(path) + ": not a regular file";
        return false;
    }
    // On success file_ owns the descriptor and the destructor closes both; if fdopen() fails, the
    // descriptor still has to be closed by hand.
    file_ = fdopen(fd, "w");
    if (file_ == nullptr) {
        ::close(fd);
        error = printable(path) + ": " + std::strerror(errno);
        return false;
    }
    // The header goes out at once, so a file that cannot be written is found here and not at the
    // first event.
    put(sessionHeader());
    if (!good_) {
        error = printable(path) + ": cannot write";
    }
    return good_;
}

void SessionWriter::write(const SessionEvent& event) {
    put(formatSessionEvent(event));
}

// One line at a time, handed to the system at once: a signal ends the
// program between two whole lines.
void SessionWriter::put(const std::string& line) {
    // After one failed write nothing more is added, so the file breaks off at a single place;
    // parseSession() drops a last line that has no end.
    if (file_ == nullptr || !good_) {
        return;
    }
    good_ = std::fputs(line.c_str(), file_) >= 0 && std::fflush(file_) == 0;
}
