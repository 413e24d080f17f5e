#include "ui/message_dialog.h"

#include <vector>

#include "ui/dialog_process.h"

namespace {

class ErrorMessage final : public glow::Pending<bool> {
  public:
    explicit ErrorMessage(const std::string& text)
        // Fixed argument vectors run directly, never through a shell; the
        // text is one argument, after the options, with zenity's markup
        // turned off (a file name may hold '<' or '&').
        : dialogs_{{"zenity", "--error", "--title=Veldrune", "--no-markup", "--text=" + text},
                   {"kdialog", "--title", "Veldrune", "--error", text}} {
        start();
    }

    std::optional<bool> poll() override {
        for (;;) {
            if (!process_) {
                return true;
            }
            const std::optional<DialogRun> run = process_->poll();
            if (!run) {
                return std::nullopt;
            }
            if (*run != DialogRun::NotFound) {
                return true;
            }
            ++next_;
            start();
        }
    }

  private:
    void start() {
        process_.reset();
        if (next_ < dialogs_.size()) {
            process_ = std::make_unique<DialogProcess>(dialogs_[next_]);
        }
    }

    std::vector<std::vector<std::string>> dialogs_;
    std::size_t next_ = 0;
    std::unique_ptr<DialogProcess> process_;
};

} // namespace

std::unique_ptr<glow::Pending<bool>> showErrorMessage(const std::string& text) {
    return std::make_unique<ErrorMessage>(text);
}
