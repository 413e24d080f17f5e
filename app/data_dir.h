#pragma once

#include <string>

// The image file a new cloth is textured with. The file of that name in the
// working folder comes first, so a program started in a folder of its own
// behaves as it always has (a missing file there gives the one error line).
// When the working folder has none and the program runs from an installed
// tree, the copy in Veldrune's data folder is used instead: its absolute
// path, found relative to the executable, so any installation prefix works.
std::string defaultTexturePath();

// The same choice for a given executable path (testable without installing):
// the data folder is VELDRUNE_DATA_FROM_BIN relative to the executable's folder.
std::string defaultTexturePathFor(const std::string& executablePath);
