#include "ui/file_dialog.h"

#include "base/message.h"
#include "glow/message_window.h"
#include "ui/dialog_process.h"
#include "ui/image_formats.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

namespace {

// The message window's title when no dialog program can start.
constexpr const char* kNoDialogTitle = "Load Texture";

// Each dialog is a fixed argument vector run directly, never through a shell,
// so nothing the user types can change what is executed. The only variable
// argument is the folder the dialog opens in, always absolute.
enum class Dialog { Zenity, Kdialog };

// An absolute path to an existing folder, with a trailing slash (which opens
// the folder itself rather than selecting it in its parent), or "". Being
// absolute, it can never read as an option.
std::string asStartFolder(const std::filesystem::path& folder) {
    struct stat info;
    if (!folder.is_absolute() || stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return "";
    }
    std::string text = folder.string();
    if (text.back() != '/') {
        text += '/';
    }
    return text;
}

// The folder of the texture last loaded, else the user's home folder (without
// one, GTK's dialog opens on its list of recent files). HOME is used only when
// it is an absolute path to a folder.
std::string startFolder(const std::string& lastFile) {
    if (!lastFile.empty()) {
        std::error_code error;
        const std::filesystem::path file = std::filesystem::absolute(lastFile, error);
        const std::string folder = error ? "" : asStartFolder(file.parent_path());
        if (!folder.empty()) {
            return folder;
        }
    }
    const char* home = std::getenv("HOME");
    return home == nullptr ? "" : asStartFolder(home);
}

// "*.png *.PNG *.jpg ...": GTK's patterns tell case.
std::string imagePatterns() {
    std::string patterns;
    for (const std::string_view extension : kReadableExtensions) {
        std::string upper(extension);
        for (char& c : upper) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        patterns += (patterns.empty() ? "*." : " *.") + std::string(extension) + " *." + upper;
    }
    return patterns;
}

std::vector<std::string> dialogArgs(Dialog dialog, const std::string& folder) {
    std::vector<std::string> args;
    if (dialog == Dialog::Zenity) {
        // Marked modal for the window manager. Its --attach would do nothing
        // here: this zenity gives its file selection no parent window, so the
        // runner makes it a transient of ours itself.
        args = {"zenity",
                "--file-selection",
                "--modal",
                "--title=Load Texture",
                "--file-filter=Images | " + imagePatterns(),
                "--file-filter=All files | *"};
        if (!folder.empty()) {
            args.push_back("--filename=" + folder);
        }
    } else {
        // kdialog's filter follows its start folder, one "patterns|name" a line.
        args = {"kdialog",
                "--title",
                "Load Texture",
                "--getopenfilename",
                folder.empty() ? "." : folder,
                imagePatterns() + "|Images\n*|All files"};
    }
    return args;
}

// Each dialog program in turn, until one runs.
class FileChoice final : public glow::Pending<std::string> {
  public:
    explicit FileChoice(const std::string& lastFile) : folder_(startFolder(lastFile)) { start(); }

    std::optional<std::string> poll() override {
        for (;;) {
            if (!process_) {
                tellUser("no file dialog found; install the zenity package");
                new glow::GlowMessageWindow(
                    kNoDialogTitle, "No file dialog could be started.\n\nInstall the zenity "
                                    "package (or kdialog)\nto load textures.");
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

std::unique_ptr<glow::Pending<std::string>> chooseImageFile(const std::string& lastFile) {
    return std::make_unique<FileChoice>(lastFile);
}
