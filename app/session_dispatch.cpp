#include "app/session_dispatch.h"

#include "app/cloth_window.h"
#include "app/session_widgets.h"
#include "glow/glow.h"

std::string recordedAt(const SessionEvent& event) {
    return "line " + std::to_string(event.line) + ": ";
}

bool dispatchRecordedInput(ClothWindow& window, const SessionEvent& event, int version,
                           std::string& fault) {
    switch (event.kind) {
    case SessionEventKind::Press:
        window.handleButtonPress(event.button, event.x, event.y, 0);
        return true;
    case SessionEventKind::Release:
        window.handleButtonRelease(event.button, event.x, event.y, 0);
        return true;
    case SessionEventKind::Motion:
        window.handlePointerMotion(event.x, event.y);
        return true;
    case SessionEventKind::Drag:
        window.handlePointerDrag(event.x, event.y);
        return true;
    case SessionEventKind::Close: {
        glow::GlowWindow* panel = sessionWindow(window, event.window);
        if (panel == nullptr) {
            fault = recordedAt(event) + "there is no force panel " + std::to_string(event.window) +
                    " to close";
            return false;
        }
        // At once, not at the end of this paint: the recorded close came
        // before this frame, so this frame's step must not see the panel.
        delete panel;
        return true;
    }
    case SessionEventKind::Slider:
    case SessionEventKind::Check:
    case SessionEventKind::Button:
    case SessionEventKind::Popup:
        break;
    case SessionEventKind::Size:
    case SessionEventKind::Dialog:
    case SessionEventKind::Load:
    case SessionEventKind::DefaultTexture:
    case SessionEventKind::Frame:
        fault = recordedAt(event) + "not an input event";
        return false;
    }

    glow::GlowWidget* widget = sessionWidget(window, event.window, event.widget);
    glow::GlowWindow* owner = sessionWindow(window, event.window);
    if (widget == nullptr || owner == nullptr) {
        fault = recordedAt(event) + "there is no force panel " + std::to_string(event.window);
        return false;
    }
    // The widget's window is current, as it is when the user works it.
    const glow::ScopedCurrentWindow current(*owner);
    if (event.kind == SessionEventKind::Slider) {
        dynamic_cast<glow::GlowLabeledSliderWidget&>(*widget).deliver(event.value);
    } else if (event.kind == SessionEventKind::Check) {
        dynamic_cast<glow::GlowCheckBoxWidget&>(*widget).deliver(
            static_cast<glow::GlowCheckBoxWidget::State>(event.state));
    } else if (event.kind == SessionEventKind::Button) {
        dynamic_cast<glow::GlowPushButtonWidget&>(*widget).deliver();
    } else {
        auto& popup = dynamic_cast<glow::GlowLabeledPopupMenuWidget&>(*widget);
        // Version 1 was written when the default texture was no item of the
        // menu: its items count from the first loaded file.
        const int item = event.item + (version == 1 && window.defaultTextureListed ? 1 : 0);
        if (item >= popup.numItems()) {
            fault = recordedAt(event) + "the texture menu has no item " + std::to_string(item);
            return false;
        }
        popup.chooseItem(item);
    }
    return true;
}
