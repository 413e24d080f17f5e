#pragma once
#include <string>

#include "glow/messages.h"
#include "glow/receiver.h"
#include "glow/widget.h"

namespace glow {

// A two-state box with a label; each click (press and release over it)
// toggles it and sends the new state.
class GlowCheckBoxWidget : public GlowClickWidget {
  public:
    enum State { off = 0, on = 1 };

    GlowCheckBoxWidget(const char* label, State initial,
                       TReceiver<const GlowCheckBoxMessage&>* receiver);

    State state() const { return state_; }
    TReceiver<const GlowCheckBoxMessage&>* receiver() const { return sender_.receiver(); }
    // Sets the state without sending a message.
    void setState(State s);
    // Sets the state and sends it, as a click that leads there would.
    void deliver(State s);

    GlowSize measure(const GlowTextMetrics& metrics) const override;
    void paint(GlowPainter& painter) const override;
    // Space toggles it, as a click does.
    bool keyDown(GlowKey key) override;

    // Side of the square box, in pixels at scale 1.
    static constexpr int boxSize = 13;

  private:
    void clicked() override;

    State state_;
    TSender<const GlowCheckBoxMessage&> sender_;
};

} // namespace glow
