#include "ui/message_dialog.h"

#include "ui/dialog_process.h"

#include <vector>

void showErrorMessage(const std::string& text) {
    // Fixed argument vectors run directly, never through a shell; the text
    // is one argument, after the options, with zenity's markup turned off
    // (a file name may hold '<' or '&').
    const std::vector<std::vector<std::string>> dialogs = {
        {"zenity", "--error", "--title=Veldrune", "--no-markup", "--text=" + text},
        {"kdialog", "--title", "Veldrune", "--error", text},
    };
    for (const std::vector<std::string>& arguments : dialogs) {
        std::string output;
        if (runDialogProgram(arguments, output) != DialogRun::NotFound) {
            return;
        }
    }
}
