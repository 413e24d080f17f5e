#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixed_metrics.h"
#include "glow/panel.h"

namespace {

using glow::GlowCheckBoxMessage;
using glow::GlowPopupMenuMessage;
using glow::GlowPushButtonMessage;

// A receiver of three message kinds that logs what it gets.
struct Log : glow::TReceiver<const GlowCheckBoxMessage&>,
             glow::TReceiver<const GlowPushButtonMessage&>,
             glow::TReceiver<const GlowPopupMenuMessage&> {
    std::vector<std::string> lines;
    std::vector<const void*> senders;
    void onMessage(const GlowCheckBoxMessage& m) override {
        lines.push_back("box " + std::to_string(m.state));
        senders.push_back(m.widget);
    }
    void onMessage(const GlowPushButtonMessage& m) override {
        lines.push_back("button");
        senders.push_back(m.widget);
    }
    void onMessage(const GlowPopupMenuMessage& m) override {
        lines.push_back("popup " + std::to_string(m.item) + " " + m.widget->currentItemText());
        senders.push_back(m.widget);
    }
};

struct Host : glow::GlowWidgetHost {
    int repaints = 0;
    void requestRepaint() override { ++repaints; }
};

class Dispatch : public testing::Test {
  protected:
    void click(glow::GlowWidget* w) {
        glow::GlowRect r = w->rect();
        root.pointerDown(0, r.x + 2, r.y + 2);
        root.pointerUp(0, r.x + 2, r.y + 2);
    }
    FixedMetrics metrics;
    Host host;
    glow::GlowWidgetRoot root{&host};
};

// Each widget sends to the receiver it was built with, naming itself.
TEST_F(Dispatch, MessagesReachTheirOwnReceiver) {
    Log a, b;
    auto* boxA = root.addCheckBox("A", glow::GlowCheckBoxWidget::off, &a);
    auto* buttonB = root.addPushButton("B", &b);
    auto* buttonA = root.addPushButton("A", &a);
    root.pack(metrics);

    click(boxA);
    click(boxA);
    click(buttonB);
    click(buttonA);
    EXPECT_EQ(a.lines, (std::vector<std::string>{"box 1", "box 0", "button"}));
    EXPECT_EQ(a.senders, (std::vector<const void*>{boxA, boxA, buttonA}));
    EXPECT_EQ(b.lines, std::vector<std::string>{"button"});
    EXPECT_EQ(b.senders, std::vector<const void*>{buttonB});
    EXPECT_EQ(boxA->state(), glow::GlowCheckBoxWidget::off);
    EXPECT_GT(host.repaints, 0);
}

// A press counts only when released over the same widget; other buttons
// than the left do nothing.
TEST_F(Dispatch, ReleaseElsewhereOrOtherButtonSendsNothing) {
    Log log;
    auto* button = root.addPushButton("B", &log);
    auto* box = root.addCheckBox("A", glow::GlowCheckBoxWidget::on, &log);
    root.pack(metrics);
    glow::GlowRect r = button->rect();

    root.pointerDown(0, r.x + 2, r.y + 2);
    EXPECT_TRUE(button->isPressed());
    root.pointerDrag(r.right() + 5, r.y + 2);
    EXPECT_FALSE(button->isPressed());
    root.pointerUp(0, r.right() + 5, r.y + 2);
    // Released over another widget: still not a click of either.
    root.pointerDown(0, r.x + 2, r.y + 2);
    root.pointerUp(0, box->rect().x + 2, box->rect().y + 2);
    root.pointerDown(2, r.x + 2, r.y + 2);
    root.pointerUp(2, r.x + 2, r.y + 2);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(box->state(), glow::GlowCheckBoxWidget::on);

    box->setState(glow::GlowCheckBoxWidget::off);
    EXPECT_TRUE(log.lines.empty());
}

// Destroying either end cuts the link: no call into a dead receiver, and a
// receiver forgets widgets that are gone.
TEST_F(Dispatch, DestroyingEitherSideDetaches) {
    auto log = std::make_unique<Log>();
    auto* button = root.addPushButton("B", log.get());
    root.pack(metrics);
    EXPECT_EQ(button->receiver(), log.get());
    log.reset();
    EXPECT_EQ(button->receiver(), nullptr);
    click(button); // would be a use after free without detaching

    Log survivor;
    {
        glow::GlowWidgetRoot other;
        other.addPushButton("B", &survivor);
        other.addCheckBox("A", glow::GlowCheckBoxWidget::off, &survivor);
        EXPECT_EQ(survivor.glow::TReceiver<const GlowPushButtonMessage&>::numSenders(), 1);
        EXPECT_EQ(survivor.glow::TReceiver<const GlowCheckBoxMessage&>::numSenders(), 1);
    }
    EXPECT_EQ(survivor.glow::TReceiver<const GlowPushButtonMessage&>::numSenders(), 0);
    EXPECT_EQ(survivor.glow::TReceiver<const GlowCheckBoxMessage&>::numSenders(), 0);
}

// The first item appended becomes current silently; later ones do not change
// it; choosing makes current and then sends, also for the current item.
TEST_F(Dispatch, PopupCurrentItemRules) {
    Log log;
    auto* popup = root.addPopupMenu("Texture :", &log);
    EXPECT_EQ(popup->currentItem(), -1);
    EXPECT_EQ(popup->currentItemText(), "");

    popup->appendItem("cloth");
    popup->appendItem("carpet");
    EXPECT_EQ(popup->currentItem(), 0);
    EXPECT_EQ(popup->currentItemText(), "cloth");
    EXPECT_TRUE(log.lines.empty());

    popup->chooseItem(1);
    popup->chooseItem(1);
    popup->chooseItem(0);
    popup->chooseItem(2); // out of range: ignored
    popup->chooseItem(-1);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"popup 1 carpet", "popup 1 carpet", "popup 0 cloth"}));
    EXPECT_EQ(popup->currentItemText(), "cloth");

    popup->setCurrentItem(1);
    EXPECT_EQ(popup->currentItemText(), "carpet");
    EXPECT_EQ(log.lines.size(), 3u);
}

// A receiver may drop its sender's link from inside the handler.
TEST_F(Dispatch, ReceiverMayDetachWhileHandling) {
    struct Once : glow::TReceiver<const GlowPushButtonMessage&> {
        int calls = 0;
        void onMessage(const GlowPushButtonMessage&) override {
            ++calls;
            detachAll();
        }
    } once;
    auto* button = root.addPushButton("B", &once);
    root.pack(metrics);
    click(button);
    click(button);
    EXPECT_EQ(once.calls, 1);
}

} // namespace
