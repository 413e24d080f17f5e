#pragma once

#include <string>

// Shows `text` in the desktop's modal error window (zenity's, or kdialog's
// when zenity is missing) and waits until the user closes it. The text is
// shown as it is, never read as markup or as an option. Where neither
// program exists nothing is shown: the caller has already written the
// reason on standard output.
void showErrorMessage(const std::string& text);
