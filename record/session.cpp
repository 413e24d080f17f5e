/*
 * Compares session events and gives the header, event names and window names that a session's text
 * is made of.
 */
#include "record/session.h"

#include <cstring>

#include "record/session_names.h"

// The source line is left out, so an event read from a file can equal one made in memory.
bool SessionEvent::operator==(const SessionEvent& other) const {
    // Values compare by their bits, so that -0 and 0 differ.
    return kind == other.kind && frame == other.frame && window == other.window &&
           widget == other.widget && width == other.width && height == other.height &&
           button == other.button && x == other.x && y == other.y && state == other.state &&
           item == other.item && std::memcmp(&value, &other.value, sizeof value) == 0 &&
           text == other.text && hash == other.hash && hasPicture == other.hasPicture &&
           picture == other.picture && hasTime == other.hasTime && time == other.time &&
           ok == other.ok;
}

std::string sessionHeader(int version) {
    return std::string(kSessionMagic) + " " + std::to_string(version) + "\n";
}

const char* sessionKindName(SessionEventKind kind) {
    for (const SessionKindName& entry : kSessionKindNames) {
        if (entry.kind == kind) {
            return entry.name;
        }
    }
    // Reached by a kind that has no entry in the table.
    return "?";
}

std::string sessionWindowName(int window) {
    // Panel names end in their number, which the parser reads back from 1 up.
    return window == 0 ? kPaletteWindowName : kPanelWindowName + std::to_string(window);
}
