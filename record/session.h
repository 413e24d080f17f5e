#pragma once
// A recorded session: what reached the program, frame by frame, and after
// each frame a hash of the cloth's positions and one of everything else the
// picture depends on. Written one event a line as the session runs and read
// back whole before a replay (record/session_file.h, record/session_writer.h).
// The text form is described in docs/session-format.md.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The version this program writes; it reads this one and those before
// (version 2's frame lines carry no time, version 1's no picture hash
// either).
constexpr int kSessionFormatVersion = 3;
constexpr int kOldestSessionFormatVersion = 1;
// A window side a session may name, in pixels (X's limit).
constexpr int kMaximumSessionSide = 32767;
// The most force panels open at once, for a user and thus in a session.
constexpr int kMaximumForcePanels = 100;
// The latest time a frame may have, in microseconds (about 285 years): a
// count of frames at any fps from it stays within 64 bits.
constexpr std::uint64_t kMaximumSessionMicroseconds = std::uint64_t{1} << 53;
// A session file is read whole: a file longer than this is damage (a session
// at rest takes about 10 MB an hour).
constexpr std::size_t kMaximumSessionBytes = std::size_t{64} << 20;

enum class SessionEventKind {
    Size,           // the main window's size: width, height
    Press,          // main window button press: button, x, y
    Release,        // main window button release: button, x, y
    Motion,         // main window motion with no button held: x, y
    Drag,           // main window motion with a button held: x, y
    Slider,         // window, widget, value
    Check,          // window, widget, state (0 or 1)
    Button,         // window, widget
    Popup,          // window, widget, item
    Close,          // window (a force panel) closed by the user
    Dialog,         // the open-file dialog's answer: text = path, hash; or cancelled
    Load,           // the texture load that followed: ok, or failed with text = reason
    DefaultTexture, // the cloth's first texture: text = path, hash (or none)
    Frame,          // after the frame's step: hash of the positions, picture, time
};

struct SessionEvent {
    SessionEventKind kind = SessionEventKind::Frame;
    // The frame before which the event arrived, from 1; for Frame events the
    // frame the hash was taken after.
    std::uint64_t frame = 1;
    // 0 for the "Cloth Controls" palette, K >= 1 for the K-th open force
    // panel in the main window's list (its place at that moment).
    int window = 0;
    // The widget's name; which names each window has, and the kind of event
    // each sends, the program checks (app/session_widgets.h).
    std::string widget;
    // Size: the main window's sides in pixels.
    int width = 0;
    int height = 0;
    // Press and Release: the GLUT button number.
    int button = 0;
    // Pointer events: GLUT window pixels (origin top left, y down).
    int x = 0;
    int y = 0;
    // Check: 0 or 1.
    int state = 0;
    // Popup: the item chosen, from 0.
    int item = 0;
    // A slider's value, kept to the bit.
    double value = 0.0;
    std::string text;
    // Frame: the positions' hash; Dialog and DefaultTexture: the file's.
    std::uint64_t hash = 0;
    // Frame, from version 2 on: the hash of what else the picture shows
    // (window size, camera, ball, textures, force lines).
    bool hasPicture = false;
    std::uint64_t picture = 0;
    // Frame, from version 3 on: when the frame was drawn, in microseconds
    // since the session started, on a monotonic clock (never going back).
    bool hasTime = false;
    std::uint64_t time = 0;
    // Dialog: false when cancelled. Load: false when it failed.
    // DefaultTexture: false when the file could not be read.
    bool ok = true;
    // Where the event was read from (0 for events made in memory).
    int line = 0;

    bool operator==(const SessionEvent& other) const;
};

struct Session {
    int version = kSessionFormatVersion;
    std::vector<SessionEvent> events;
    // The frame of the last Frame event: a replay ends there.
    std::uint64_t lastFrame = 0;
    // A last line without its end (the recorder was stopped mid-write): it
    // is dropped, and this says so in one line; empty when there was none.
    std::string warning;
};

// The first line of every session file.
std::string sessionHeader(int version = kSessionFormatVersion);
// One event as its line, with the final newline.
std::string formatSessionEvent(const SessionEvent& event);

// Parses a whole session. On failure returns false and sets `error` to one
// line, "line N: what is wrong".
bool parseSession(std::string_view text, Session& session, std::string& error);
// Text as it may stand in a one-line message: control bytes as \xHH.
std::string printable(std::string_view text);
