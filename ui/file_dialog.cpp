#include "ui/file_dialog.h"

#include "ui/dialog_process.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include <iterator>
#include <memory>
#include <vector>

namespace {

// Each dialog is a fixed argument vector run directly, never through a shell,
// so nothing the user types can change what is executed. The only variable
// argument is the folder the dialog opens in.
enum class Dialog { Zenity, Kdialog };

// The user's home folder, the dialog's first folder (without one, GTK's
// dialog opens on its list of recent files). Only an absolute path to a
// folder is used, so HOME can never read as an option.
std::string startFolder() {
    const char* home = std::getenv("HOME");
    struct stat info;
    if (home == nullptr || home[0] != '/' || stat(home, &info) != 0 || !S_ISDIR(info.st_mode)) {
        return "";
    }
    std::string folder(home);
    // A trailing slash opens the folder itself rather than selecting it in its parent.
    if (folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

std::vector<std::string> dialogArgs(Dialog dialog, const std::string& folder) {
    std::vector<std::string> args;
    if (dialog == Dialog::Zenity) {
        // Marked modal for the window manager. Its --attach would do nothing
        // here: this zenity gives its file selection no parent window, so the
        // runner makes it a transient of ours itself.
        args = {"zenity", "--file-selection", "--modal"};
        if (!folder.empty()) {
            args.push_back("--filename=" + folder);
        }
    } else {
        args = {"kdialog", "--getopenfilename"};
        if (!folder.empty()) {
            args.push_back(folder);
        }
    }
    return args;
}

// Each dialog program in turn, until one runs.
class FileChoice final : public glow::Pending<std::string> {
  public:
    FileChoice() : folder_(startFolder()) { start(); }

    std::optional<std::string> poll() override {
        for (;;) {
            if (!process_) {
                std::fputs("Veldrune: no file dialog found; install the zenity package\n", stderr);
                return std::string();
            }
            const std::optional<DialogRun> run = process_->poll();
            if (!run) {
                return std::nullopt;
            }
            if (*run == DialogRun::Cancelled) {
                return std::string();
            }
            if (*run == DialogRun::Chosen) {
                return chosenFile(process_->output());
            }
            ++next_;
            start();
        }
    }

  private:
    void start() {
        process_.reset();
        if (next_ < std::size(dialogs)) {
            process_ = std::make_unique<DialogProcess>(dialogArgs(dialogs[next_], folder_));
        }
    }

    // What the dialog printed, without its newline, if it names a regular file.
    static std::string chosenFile(std::string output) {
        if (!output.empty() && output.back() == '\n') {
            output.pop_back();
        }
        struct stat info;
        if (output.empty() || stat(output.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            return "";
        }
        return output;
    }

    static constexpr Dialog dialogs[] = {Dialog::Zenity, Dialog::Kdialog};
    std::string folder_;
    std::size_t next_ = 0;
    std::unique_ptr<DialogProcess> process_;
};

} // namespace

std::unique_ptr<glow::Pending<std::string>> chooseImageFile() {
    return std::make_unique<FileChoice>();
}
