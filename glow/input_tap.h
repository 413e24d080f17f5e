#pragma once
// A second road for input besides GLUT. The tap sees what the user's input
// did as it reaches the windows (a recorder keeps it); the widgets' deliver
// calls play it back; and while user input is held, GLUT's mouse and key
// events reach no window, so that a playback runs undisturbed.

#include "glow/messages.h"

namespace glow {

class GlowWindow;

class GlowInputTap {
  public:
    virtual ~GlowInputTap() = default;
    // Before the window's hook runs. Button is the GLUT number.
    virtual void mouseButton(GlowWindow&, int /*button*/, bool /*down*/, int /*x*/, int /*y*/) {}
    // Motion with a button held is a drag.
    virtual void mouseMotion(GlowWindow&, int /*x*/, int /*y*/, bool /*drag*/) {}
    virtual void windowResized(GlowWindow&, int /*width*/, int /*height*/) {}
    // Closed by the window manager, before the window's onClose.
    virtual void windowClosed(GlowWindow&) {}
    // Before the widget's receiver gets the message.
    virtual void sliderMessage(const GlowSliderMessage&) {}
    virtual void checkBoxMessage(const GlowCheckBoxMessage&) {}
    virtual void pushButtonMessage(const GlowPushButtonMessage&) {}
    virtual void popupMenuMessage(const GlowPopupMenuMessage&) {}
};

// One tap for the process, or none (null).
void setInputTap(GlowInputTap* tap);
GlowInputTap* inputTap();

// While held by a playback, GLUT's button, motion, key and entry events
// reach no window. Sizes, paints and closes still arrive.
void holdUserInput(bool held);
// The one hold of user input: by a playback, or while a job runs (modal.h).
bool inputHeld();

} // namespace glow
