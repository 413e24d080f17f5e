#include "ui/texture_loading.h"

#include <atomic>
#include <functional>
#include <thread>

#include "glow/modal.h"
#include "render/texture_library.h"

namespace {

void runOnWorkerWhileModal(const std::function<void()>& work) {
    std::atomic<bool> finished{false};
    std::thread worker([&work, &finished] {
        work();
        finished.store(true, std::memory_order_release);
    });
    glow::runModal([&finished] { return finished.load(std::memory_order_acquire); }, true);
    worker.join();
}

} // namespace

GLuint loadTextureKeepingWindowsAlive(const std::string& path, const std::string& name) {
    return TextureLibrary::instance().load(path, name, runOnWorkerWhileModal);
}
