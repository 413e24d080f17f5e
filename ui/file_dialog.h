#pragma once

#include <string>

// Shows the desktop's modal open-file dialog (zenity, or kdialog when zenity
// is missing), titled "Load Texture", with an "Images" filter of the formats
// Veldrune reads beside "All files", and waits until it closes. It opens in
// the folder of `lastFile` (the image last loaded) when that folder exists,
// else in the user's home folder. Returns the full path of the
// chosen regular file, or "" when the user cancels or no dialog can be run;
// in the latter case one line on standard error names the package to
// install.
std::string chooseImageFile(const std::string& lastFile = "");
