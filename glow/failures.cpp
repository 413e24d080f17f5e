/*
 * Stores one failure handler in the toolkit state and hands it each reported failure.
 */
#include <cstdlib>

#include "base/message.h"
#include "glow/endings.h"
#include "glow/toolkit_state.h"

namespace glow {

void setFailureHandler(GlowFailureHandler handler) {
    toolkit().failureHandler = handler;
}

void reportFailure(GlowFailure failure, const std::string& line) {
    if (GlowFailureHandler handler = toolkit().failureHandler)
        handler(failure, line);
    // Also reached if the handler returns, which keeps the noreturn promise.
    tellUser(line);
    std::abort();
}

} // namespace glow
