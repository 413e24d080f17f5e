/*
 * Hands each caller the same function-local static, so changes made through the reference persist.
 */
#include "glow/text_state.h"

namespace glow {

GlowTextState& textState() {
    static GlowTextState state;
    return state;
}

} // namespace glow
