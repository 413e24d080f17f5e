#pragma once
#include <string>

#include "glow/messages.h"
#include "glow/receiver.h"
#include "glow/widget.h"

namespace glow {

// A button that looks pressed while held over it and sends its message when
// released over it.
class GlowPushButtonWidget : public GlowClickWidget {
  public:
    GlowPushButtonWidget(const char* label, TReceiver<const GlowPushButtonMessage&>* receiver);

    TReceiver<const GlowPushButtonMessage&>* receiver() const { return sender_.receiver(); }

    GlowSize measure(const GlowTextMetrics& metrics) const override;
    void paint(GlowPainter& painter) const override;
    // Space or Return presses it, as a click does.
    bool keyDown(GlowKey key) override;

    // Sends the message, as a click would.
    void deliver();

  private:
    void clicked() override { deliver(); }

    TSender<const GlowPushButtonMessage&> sender_;
};

} // namespace glow
