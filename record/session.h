#pragma once
// A recorded session: what reached the program, frame by frame, and a hash of
// the cloth's positions after each frame. Written one event a line as the
// session runs and read back whole before a replay. The text form is described
// in docs/session-format.md.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// The version this program writes and the only one it reads.
constexpr int kSessionFormatVersion = 1;

enum class SessionEventKind {
    Size,           // the main window's size: a, b = width, height
    Press,          // main window button press: a = button, b, c = x, y
    Release,        // main window button release: a = button, b, c = x, y
    Motion,         // main window motion with no button held: b, c = x, y
    Drag,           // main window motion with a button held: b, c = x, y
    Slider,         // window, widget, value
    Check,          // window, widget, a = state (0 or 1)
    Button,         // window, widget
    Popup,          // window, widget, a = item index
    Close,          // window (a force panel) closed by the user
    Dialog,         // the open-file dialog's answer: text = path, hash; or cancelled
    Load,           // the texture load that followed: ok, or failed with text = reason
    DefaultTexture, // the cloth's first texture: text = path, hash (or none)
    Frame,          // hash of every particle position after the frame's step
};

struct SessionEvent {
    SessionEventKind kind = SessionEventKind::Frame;
    // The frame before which the event arrived, from 1; for Frame events the
    // frame the hash was taken after.
    std::uint64_t frame = 1;
    // 0 for the "Cloth Controls" palette, K >= 1 for the K-th open force
    // panel in the main window's list (its place at that moment).
    int window = 0;
    std::string widget;
    int a = 0;
    int b = 0;
    int c = 0;
    // A slider's value, kept to the bit.
    double value = 0.0;
    std::string text;
    std::uint64_t hash = 0;
    // Dialog: false when cancelled. Load: false when it failed.
    // DefaultTexture: false when the file could not be read.
    bool ok = true;
    // Where the event was read from (0 for events made in memory).
    int line = 0;

    bool operator==(const SessionEvent& other) const;
};

struct Session {
    std::vector<SessionEvent> events;
    // The frame of the last Frame event: a replay ends there.
    std::uint64_t lastFrame = 0;
};

// Widget names, in the order the windows build them, each with the kind of
// event its messages are recorded as.
struct SessionWidgetName {
    std::string_view name;
    SessionEventKind kind;
};
const std::vector<SessionWidgetName>& paletteWidgetNames();
const std::vector<SessionWidgetName>& panelWidgetNames();

// The first line of every session file.
std::string sessionHeader();
// One event as its line, with the final newline.
std::string formatSessionEvent(const SessionEvent& event);

// Parses a whole session. On failure returns false and sets `error` to one
// line, "line N: what is wrong".
bool parseSession(std::string_view text, Session& session, std::string& error);
// Reads and parses a file; errors also name the file.
bool readSessionFile(const std::string& path, Session& session, std::string& error);

// Appends events to a session file, each flushed to the system as it is
// written, so that a program ended by a signal leaves every line it wrote.
class SessionWriter {
  public:
    SessionWriter() = default;
    ~SessionWriter();
    SessionWriter(const SessionWriter&) = delete;
    SessionWriter& operator=(const SessionWriter&) = delete;

    // Creates (or empties) the file and writes the header.
    bool open(const std::string& path, std::string& error);
    void write(const SessionEvent& event);
    // False once a write has failed (disk full, file gone).
    bool good() const { return good_; }

  private:
    void put(const std::string& line);

    std::FILE* file_ = nullptr;
    bool good_ = true;
};
