#include "glow/modal.h"

#include <chrono>
#include <thread>

namespace glow {

void runModal(const std::function<bool()>& finished, bool /*busyCursor*/) {
    constexpr auto poll = std::chrono::milliseconds(2);
    while (!finished()) {
        std::this_thread::sleep_for(poll);
    }
}

} // namespace glow
