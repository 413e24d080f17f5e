#include "ui/progress_window.h"

#include <vector>

namespace {

constexpr const char* kTitle = "Load Texture";

// The name of the file without its folder.
std::string fileName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

ProgressWindow::ProgressWindow(const std::string& path)
    : path_(path), zenity_(std::make_unique<DialogProcess>(std::vector<std::string>{
                       "zenity", "--progress", "--pulsate", std::string("--title=") + kTitle,
                       "--text=" + zenityProgressText(path)})) {}

std::optional<ProgressEnd> ProgressWindow::poll() {
    if (zenity_) {
        const std::optional<DialogRun> run = zenity_->poll();
        if (!run) {
            return std::nullopt;
        }
        zenity_.reset();
        if (*run != DialogRun::NotFound) {
            return ProgressEnd::Cancelled;
        }
        kdialog_ = std::make_unique<KdialogProgress>(kTitle, kdialogProgressText(path_));
    }
    return kdialog_ ? kdialog_->poll() : std::nullopt;
}

bool ProgressWindow::close() {
    zenity_.reset();
    return !kdialog_ || kdialog_->close();
}

std::string zenityProgressText(const std::string& path) {
    std::string text = "Loading ";
    for (const char c : fileName(path)) {
        switch (c) {
        case '&':
            text += "&amp;";
            break;
        case '<':
            text += "&lt;";
            break;
        case '>':
            text += "&gt;";
            break;
        case '\\':
            text += "\\\\";
            break;
        default:
            text += c;
        }
    }
    return text;
}

std::string kdialogProgressText(const std::string& path) {
    std::string text = "<qt><span style=\"white-space:pre-wrap\">Loading ";
    for (const char c : fileName(path)) {
        switch (c) {
        case '&':
            text += "&amp;";
            break;
        case '<':
            text += "&lt;";
            break;
        case '>':
            text += "&gt;";
            break;
        case '\\':
            text += "&#92;";
            break;
        default:
            text += c;
        }
    }
    return text + "</span></qt>";
}
