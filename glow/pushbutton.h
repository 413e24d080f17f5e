#pragma once
#include <string>

#include "glow/messages.h"
#include "glow/receiver.h"
#include "glow/widget.h"

namespace glow {

// A button that looks pressed while held over it and sends its message when
// released over it.
class GlowPushButtonWidget : public GlowWidget {
public:
    GlowPushButtonWidget(const char* label, TReceiver<const GlowPushButtonMessage&>* receiver);

    const std::string& label() const { return label_; }
    bool isPressed() const { return pressed_ && inside_; }

    void setReceiver(TReceiver<const GlowPushButtonMessage&>* receiver) { sender_.bind(receiver); }
    TReceiver<const GlowPushButtonMessage&>* receiver() const { return sender_.receiver(); }

    GlowSize measure(const GlowTextMetrics& metrics) const override;
    void paint(GlowPainter& painter) const override;
    void mouseDown(int x, int y) override;
    void mouseDrag(int x, int y) override;
    void mouseUp(int x, int y) override;

private:
    std::string label_;
    TSender<const GlowPushButtonMessage&> sender_;
    bool pressed_ = false;
    bool inside_ = false;
};

}  // namespace glow
