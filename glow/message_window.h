#pragma once
// A message of the toolkit's own, for when no other program can show one: a
// window with the text and an OK button. OK or a close deletes it.

#include <string>

#include "glow/messages.h"
#include "glow/palette.h"
#include "glow/receiver.h"

namespace glow {

class GlowMessageWindow final : public GlowQuickPaletteWindow,
                                public TReceiver<const GlowPushButtonMessage&> {
  public:
    // Shown at once, where the window system places it; `text` may hold
    // several lines. Allocate with new: the window deletes itself.
    GlowMessageWindow(const char* title, const std::string& text);

    void onMessage(const GlowPushButtonMessage& message) override;

  protected:
    void onClose() override;
};

} // namespace glow
