#pragma once
#include <string>
#include <vector>

#include "glow/messages.h"
#include "glow/receiver.h"
#include "glow/widget.h"

namespace glow {

// A label and a button of a fixed width showing the current item (cut with
// an ellipsis when it is longer); pressing the button, or Space, Return or
// Down while it has the focus, asks the window to open the list of items
// (GlowWidgetHost::openPopupMenu). Items are only appended.
// The first item appended becomes current without a message; choosing an item
// makes it current and then sends a message, also when it already was current.
class GlowLabeledPopupMenuWidget : public GlowWidget {
  public:
    GlowLabeledPopupMenuWidget(const char* label, TReceiver<const GlowPopupMenuMessage&>* receiver);

    const std::string& label() const { return label_; }
    TReceiver<const GlowPopupMenuMessage&>* receiver() const { return sender_.receiver(); }

    void appendItem(const char* text);
    int numItems() const { return static_cast<int>(items_.size()); }
    const std::string& itemText(int index) const { return items_[static_cast<size_t>(index)]; }
    const std::vector<std::string>& items() const { return items_; }

    // Index of the current item, -1 while there are no items.
    int currentItem() const { return current_; }
    // Text of the current item, empty while there are no items.
    const std::string& currentItemText() const;
    // Makes an item current without a message; out-of-range indices are ignored.
    void setCurrentItem(int index);
    // Makes the first item with this text current without a message; false
    // (and nothing changes) when no item has it.
    bool setCurrentItemText(const std::string& text);
    // What the user's choice does: make current, then send. Out of range: nothing.
    void chooseItem(int index);

    // The button, after place().
    GlowRect buttonRect() const { return button_; }

    GlowSize measure(const GlowTextMetrics& metrics) const override;
    void place(const GlowRect& r, const GlowTextMetrics& metrics) override;
    void paint(GlowPainter& painter) const override;
    GlowWidget* hit(int x, int y) override;
    void mouseDown(int x, int y) override;
    bool takesFocus() const override { return true; }
    GlowRect focusRect() const override { return button_; }
    bool keyDown(GlowKey key) override;

  private:
    void openMenu();

    std::string label_;
    std::vector<std::string> items_;
    int current_ = -1;
    TSender<const GlowPopupMenuMessage&> sender_;
    GlowRect button_;
};

} // namespace glow
