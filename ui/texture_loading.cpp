#include "ui/texture_loading.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "ui/progress_window.h"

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
        if (!result_) {
            if (!prepared_.load(std::memory_order_acquire)) {
                watchProgressWindow();
                return std::nullopt;
            }
            worker_.join();
            result_ = TextureLibrary::instance().finishLoad(*work_);
        }
        // The load has ended once its progress window has closed.
        if (progress_ && !progress_->close()) {
            return std::nullopt;
        }
        progress_.reset();
        return result_;
    }

  private:
    void watchProgressWindow() {
        if (!progress_ && !progressShown_ &&
            std::chrono::steady_clock::now() - started_ >= kProgressDelay) {
            progressShown_ = true;
            progress_ = std::make_unique<ProgressWindow>(work_->path);
        }
        if (progress_) {
            const std::optional<ProgressEnd> end = progress_->poll();
            if (!end) {
                return;
            }
            // Cancel, or the window closed: the load ends at the worker's
            // next stage. A window that could not be shown cancels nothing.
            if (*end == ProgressEnd::Cancelled) {
                work_->cancel.store(true, std::memory_order_relaxed);
            }
            progress_.reset();
        }
    }

    std::unique_ptr<TextureLoadWork> work_;
    std::chrono::steady_clock::time_point started_;
    std::atomic<bool> prepared_{false};
    std::thread worker_;
    std::optional<TextureLoadResult> result_;
    std::unique_ptr<ProgressWindow> progress_;
    bool progressShown_ = false;
};

} // namespace

std::unique_ptr<glow::Pending<TextureLoadResult>> startTextureLoad(const std::string& path,
                                                                   const std::string& name) {
    return std::make_unique<TextureLoadJob>(path, name);
}
