#pragma once

#include <string>
#include <vector>

enum class DialogRun { NotFound, Cancelled, Chosen };

// Runs one dialog program (zenity, kdialog): a fixed argument vector executed
// directly, never through a shell, so nothing a user types or a file name
// holds can change what is executed. GTK's session-bus settings are set in its
// environment. Appends what it prints on standard output to `output` and
// returns once it has exited: Chosen for status 0, Cancelled for any other
// status, NotFound when the program cannot be started. Meanwhile our windows
// stay painted and take no input (glow::runModal). What the program prints on
// standard error reaches ours only when it fails (neither chosen nor
// cancelled).
DialogRun runDialogProgram(const std::vector<std::string>& arguments, std::string& output);
