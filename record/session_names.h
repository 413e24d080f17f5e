#pragma once
// The names the session's text gives its events and windows, written once for
// the reader and the writer.

#include <string>

#include "record/session.h"

constexpr const char* kSessionMagic = "veldrune-session";
constexpr int kSessionHashDigits = 16;
constexpr const char* kPaletteWindowName = "palette";
constexpr const char* kPanelWindowName = "panel";

struct SessionKindName {
    SessionEventKind kind;
    const char* name;
};
inline constexpr SessionKindName kSessionKindNames[] = {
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

// "size", "press", ...: the word an event's line begins with.
const char* sessionKindName(SessionEventKind kind);
// "palette" for 0, "panelK" for the K-th force panel.
std::string sessionWindowName(int window);
