/*
 * Serves the toolkit's one state object, and its text part, by reference.
 */
#include "glow/toolkit_state.h"

namespace glow {

GlowToolkitState& toolkit() {
    static auto* state = new GlowToolkitState;
    return *state;
}

GlowTextState& textState() {
    return toolkit().text;
}

} // namespace glow
