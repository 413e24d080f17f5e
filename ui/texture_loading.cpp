/*
 * Runs one texture load as a job that the event loop polls. The constructor takes the library's
 * first stage and hands its work to a thread. Until that thread raises its flag, a poll only tends
 * the progress window; after that it joins the thread and finishes the load. Cancelling just sets
 * a flag in the shared work, so a cancelled load still ends through the same finishing step.
 */
#include "ui/texture_loading.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "ui/dialog_process.h"

namespace {

// A load that has not ended after this long shows its progress window.
constexpr auto kProgressDelay = std::chrono::milliseconds(500);

class TextureLoadJob final : public glow::Pending<TextureLoadResult> {
  public:
    TextureLoadJob(const std::string& path, const std::string& name)
        : work_(TextureLibrary::instance().startLoad(path, name)),
          started_(std::chrono::steady_clock::now()) {
        worker_ = std::thread([this] {
            prepareLoad(*work_);
            prepared_.store(true, std::memory_order_release);
        });
    }
    // Ended before the worker was seen done (a window closing): the load is
    // cancelled, and says so.
    ~TextureLoadJob() override {
        // Still joinable means poll has not delivered a result. The flag is set first to shorten
        // the wait, and the join precedes finishLoad because the worker uses the work until then.
        if (worker_.joinable()) {
            work_->cancel.store(true, std::memory_order_relaxed);
            worker_.join();
            TextureLibrary::instance().finishLoad(*work_);
        }
    }
    TextureLoadJob(const TextureLoadJob&) = delete;
    TextureLoadJob& operator=(const TextureLoadJob&) = delete;

    std::optional<TextureLoadResult> poll() override {
        // Acquire pairs with the worker's release, making everything prepareLoad wrote visible
        // here.
        if (!prepared_.load(std::memory_order_acquire)) {
            watchProgressWindow();
            return std::nullopt;
        }
        // The thread is no longer joinable afterwards, so the destructor does not finish the load
        // twice; polling again after the result would make join throw.
        worker_.join();
        progress_.reset();
        return TextureLibrary::instance().finishLoad(*work_);
    }

  private:
    void watchProgressWindow() {
        // Without progressShown_, a dismissed or missing window would be started again on the next
        // poll.
        if (!progress_ && !progressShown_ &&
            std::chrono::steady_clock::now() - started_ >= kProgressDelay) {
            progressShown_ = true;
            progress_ = std::make_unique<DialogProcess>(std::vector<std::string>{
                "zenity", "--progress", "--pulsate", "--title=Load Texture",
                "--text=" + progressText(work_->path)});
        }
        if (progress_ && progress_->poll()) {
            // Cancel, or the window closed: the load ends at the worker's
            // next stage. A window that could not be shown cancels nothing.
            if (*progress_->poll() != DialogRun::NotFound) {
                work_->cancel.store(true, std::memory_order_relaxed);
            }
            progress_.reset();
        }
    }

    std::unique_ptr<TextureLoadWork> work_;
    std::chrono::steady_clock::time_point started_;
    std::atomic<bool> prepared_{false};
    std::thread worker_;
    std::unique_ptr<DialogProcess> progress_;
    bool progressShown_ = false;
};

} // namespace

std::unique_ptr<glow::Pending<TextureLoadResult>> startTextureLoad(const std::string& path,
                                                                   const std::string& name) {
    return std::make_unique<TextureLoadJob>(path, name);
}

// For example, "/tmp/R&D.png" is cut after its last slash and gives "Loading R&amp;D.png".
std::string progressText(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string text = "Loading ";
    for (const char c : file) {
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
