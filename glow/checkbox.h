#pragma once
#include <string>

#include "glow/messages.h"
#include "glow/receiver.h"
#include "glow/widget.h"

namespace glow {

// A two-state box with a label; each click (press and release over it)
// toggles it and sends the new state.
class GlowCheckBoxWidget : public GlowWidget {
public:
    enum State { off = 0, on = 1 };

    GlowCheckBoxWidget(const char* label, State initial,
                       TReceiver<const GlowCheckBoxMessage&>* receiver);

    State state() const { return state_; }
    // Sets the state without sending a message.
    void setState(State s);
    const std::string& label() const { return label_; }
    bool isPressed() const { return pressed_ && inside_; }

    void setReceiver(TReceiver<const GlowCheckBoxMessage&>* receiver) { sender_.bind(receiver); }
    TReceiver<const GlowCheckBoxMessage&>* receiver() const { return sender_.receiver(); }

    GlowSize measure(const GlowTextMetrics& metrics) const override;
    void paint(GlowPainter& painter) const override;
    void mouseDown(int x, int y) override;
    void mouseDrag(int x, int y) override;
    void mouseUp(int x, int y) override;

    // Side of the square box, in pixels.
    static constexpr int boxSize = 13;

private:
    std::string label_;
    State state_;
    TSender<const GlowCheckBoxMessage&> sender_;
    bool pressed_ = false;
    bool inside_ = false;
};

}  // namespace glow
