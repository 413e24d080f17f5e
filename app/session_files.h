#pragma once
// Before a replay opens any window: the texture files its session names,
// found where they were recorded or, moved, by name in a folder the user
// gives, and the window's first recorded size.

#include <string>

#include "record/session.h"

// Every texture file the session names must be there with the content it had
// when it was recorded. One gone from its recorded path is looked for by its
// name in `textureDir` (when given) and taken, its path put in the session,
// only if its content is the same.
bool checkSessionFiles(Session& session, const std::string& textureDir, std::string& error);
// The first recorded size of the main window; false when none is recorded.
bool firstWindowSize(const Session& session, int& width, int& height);
