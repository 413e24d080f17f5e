#include "ui/progress_window.h"

#include <vector>

#include "ui/texture_name.h"

namespace {

constexpr const char* kTitle = "Load Texture";

// "Loading NAME" with the file's name as markup text: '&', '<' and '>' as
// entities, a backslash as `backslash`.
std::string loadingMarkup(const std::string& path, const char* backslash) {
    std::string text = "Loading ";
    for (const char c : fileNameOf(path)) {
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
            text += backslash;
            break;
        default:
            text += c;
        }
    }
    return text;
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
    // zenity undoes backslash escapes before it reads the markup.
    return loadingMarkup(path, "\\\\");
}

std::string kdialogProgressText(const std::string& path) {
    // kdialog makes a backslash and an n a line break: an entity stays one.
    return "<qt><span style=\"white-space:pre-wrap\">" + loadingMarkup(path, "&#92;") +
           "</span></qt>";
}
