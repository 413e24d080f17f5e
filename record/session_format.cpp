/*
 * Turns one event into the line of text that parseSession() reads back. Each line starts with the
 * kind's name and the frame number, then the fields of that kind in the order parseEvent() takes
 * them, so a change to either side must be made on both.
 */
#include <cstdio>

#include "record/session.h"
#include "record/session_hash.h"
#include "record/session_names.h"
#include "record/session_tokens.h"

std::string formatSessionEvent(const SessionEvent& event) {
    std::string line = sessionKindName(event.kind);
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
        // A button event is its number followed by the same x and y as a motion.
        [[fallthrough]];
    case SessionEventKind::Motion:
    case SessionEventKind::Drag:
        add(std::to_string(event.x));
        add(std::to_string(event.y));
        break;
    case SessionEventKind::Slider: {
        add(sessionWindowName(event.window));
        add(event.widget);
        char value[40];
        // Hexadecimal digits give the double back to the bit: 1.5 becomes 0x1.8p+0. The longest
        // finite value takes 24 characters, so 40 are enough.
        std::snprintf(value, sizeof value, "%a", event.value);
        add(value);
        break;
    }
    case SessionEventKind::Check:
        add(sessionWindowName(event.window));
        add(event.widget);
        add(std::to_string(event.state));
        break;
    case SessionEventKind::Popup:
        add(sessionWindowName(event.window));
        add(event.widget);
        add(std::to_string(event.item));
        break;
    case SessionEventKind::Button:
        add(sessionWindowName(event.window));
        add(event.widget);
        break;
    case SessionEventKind::Close:
        add(sessionWindowName(event.window));
        break;
    case SessionEventKind::Dialog:
        if (event.ok) {
            add(quoteSessionText(event.text));
            add(hexHash(event.hash));
        } else {
            // Written without quotes, which tells it from a file of that name.
            add("cancelled");
        }
        break;
    case SessionEventKind::Load:
        if (event.ok) {
            add("ok");
        } else {
            add("failed");
            add(quoteSessionText(event.text));
        }
        break;
    case SessionEventKind::DefaultTexture:
        // The path is written even when the file could not be read; "none" then stands in place of
        // the hash.
        add(quoteSessionText(event.text));
        add(event.ok ? hexHash(event.hash) : "none");
        break;
    case SessionEventKind::Frame:
        add(hexHash(event.hash));
        // Fields are told apart by position alone: a time must follow a picture hash, or it would
        // be read as one.
        if (event.hasPicture) {
            add(hexHash(event.picture));
        }
        if (event.hasTime) {
            add(std::to_string(event.time));
        }
        break;
    }
    return line + "\n";
}
