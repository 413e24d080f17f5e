#pragma once

#include <memory>
#include <string>

#include "glow/modal.h"

// Starts the desktop's modal error window (zenity's, or kdialog's when
// zenity is missing) showing `text`; the event loop polls it until the user
// closes it (its result says nothing more). The text is shown as it is, never
// read as markup or as an option. Where neither program exists nothing is
// shown: the caller has already written the reason on standard output.
std::unique_ptr<glow::Pending<bool>> showErrorMessage(const std::string& text);
