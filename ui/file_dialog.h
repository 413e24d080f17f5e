#pragma once

#include <string>

// Shows the desktop's modal open-file dialog (zenity, or kdialog when zenity
// is missing), opened in the user's home folder, and waits until it closes.
// Returns the full path of the chosen regular file, or "" when the user
// cancels or no dialog can be run; in the latter case one line on standard
// error names the package to install.
std::string chooseImageFile();
