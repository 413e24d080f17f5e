#include <gtest/gtest.h>

#include "fixed_metrics.h"
#include "glow/panel.h"

#include <cmath>
#include <vector>

namespace {

using glow::GlowQuickPanelWidget;
using glow::GlowRect;
using glow::GlowSize;
using glow::GlowWidgetRoot;

constexpr int margin = GlowWidgetRoot::margin;
constexpr int spacing = GlowQuickPanelWidget::spacing;
constexpr int pad = GlowQuickPanelWidget::framePadding;
constexpr int line = 15; // FixedMetrics line height
constexpr int ch = FixedMetrics::charWidth;

// Widgets stack top to bottom in the order added, left-aligned, spacing
// apart; the packed size is the content plus the margin all round.
TEST(Layout, RootStacksInOrderAndPacksToFit) {
    FixedMetrics m;
    GlowWidgetRoot root;
    auto* label = root.addLabel("Veldrune\n\nby Orrelan\n");
    auto* box = root.addCheckBox("NegativeX", glow::GlowCheckBoxWidget::off, nullptr);
    auto* button = root.addPushButton("Load Texture", nullptr);
    GlowSize size = root.pack(m);

    EXPECT_EQ(label->rect(), (GlowRect{margin, margin, 10 * ch, 3 * line}));
    int boxTop = margin + 3 * line + spacing;
    EXPECT_EQ(box->rect(), (GlowRect{margin, boxTop, 13 + 6 + 9 * ch, line}));
    int buttonTop = boxTop + line + spacing;
    // 12 characters plus padding is wider than the 80-pixel minimum.
    EXPECT_EQ(button->rect(), (GlowRect{margin, buttonTop, 12 * ch + 28, line + 10}));
    EXPECT_EQ(size, (GlowSize{2 * margin + 12 * ch + 28, buttonTop + line + 10 + margin}));
    EXPECT_EQ(root.rect(), (GlowRect{0, 0, size.width, size.height}));
}

// An etched panel holds its widgets inside the frame, under its title, and
// stretches to the width of its parent's content.
TEST(Layout, EtchedPanelStacksInsideItsFrame) {
    FixedMetrics m;
    GlowWidgetRoot root;
    auto* wide = root.addLabel("a rather long line of text"); // 26 characters
    GlowQuickPanelWidget* panel = root.addPanel(GlowQuickPanelWidget::etchedStyle, "Ball");
    auto* first = panel->addCheckBox("A", glow::GlowCheckBoxWidget::off, nullptr);
    auto* second = panel->addCheckBox("B", glow::GlowCheckBoxWidget::on, nullptr);
    GlowSize size = root.pack(m);

    int panelTop = margin + line + spacing;
    GlowRect p = panel->rect();
    EXPECT_EQ(p.x, margin);
    EXPECT_EQ(p.y, panelTop);
    EXPECT_EQ(p.width, wide->rect().width);
    int inset = 2 + pad;
    EXPECT_EQ(first->rect().x, margin + inset);
    EXPECT_EQ(first->rect().y, panelTop + line + pad / 2);
    EXPECT_EQ(second->rect().y, first->rect().bottom() + spacing);
    EXPECT_EQ(p.bottom(), second->rect().bottom() + inset);
    EXPECT_EQ(size.height, p.bottom() + margin);
    EXPECT_EQ(size.width, 26 * ch + 2 * margin);
}

// Hit testing finds the innermost widget; labels and gaps take no input.
TEST(Layout, HitTestingFindsTheWidgetUnderThePointer) {
    FixedMetrics m;
    GlowWidgetRoot root;
    auto* label = root.addLabel("text");
    GlowQuickPanelWidget* panel = root.addPanel(GlowQuickPanelWidget::etchedStyle, "P");
    auto* box = panel->addCheckBox("A", glow::GlowCheckBoxWidget::off, nullptr);
    auto* popup = panel->addPopupMenu("Texture :", nullptr);
    root.pack(m);

    GlowRect b = box->rect();
    EXPECT_EQ(root.hit(b.x + 1, b.y + 1), box);
    EXPECT_EQ(root.hit(label->rect().x + 1, label->rect().y + 1), nullptr);
    EXPECT_EQ(root.hit(panel->rect().x + 1, panel->rect().bottom() - 1), nullptr);
    EXPECT_EQ(root.hit(1, 1), nullptr);
    GlowRect button = popup->buttonRect();
    EXPECT_EQ(root.hit(button.x + 2, button.y + 2), popup);
    EXPECT_EQ(root.hit(popup->rect().x + 1, popup->rect().y + 2), nullptr); // its label
}

// The label column is as wide as the widest formatted value, so the track
// does not move as the value changes; sliders stacked in one panel share the
// widest column, so their tracks line up.
TEST(Layout, SliderTracksLineUpBesideTheirLabels) {
    FixedMetrics m;
    GlowWidgetRoot root;
    auto* zoom = root.addSlider(1, 10, 10, glow::GlowLabeledSliderWidget::logarithmic, 1, "%.0f",
                                "Zoom:\n%.0f", nullptr);
    auto* damping =
        root.addSlider(0.00001f, 0.2f, 0.01f, glow::GlowLabeledSliderWidget::logarithmic, 1, "%.2f",
                       "Damping Coefficient:\n%.6f", nullptr);
    root.pack(m);
    constexpr int labelGap = 10, thumbHalf = 5;
    EXPECT_EQ(damping->trackRect().x, margin + 20 * ch + labelGap + thumbHalf);
    EXPECT_EQ(zoom->trackRect().x, damping->trackRect().x);
    EXPECT_EQ(zoom->trackRect().y, margin);
    EXPECT_EQ(zoom->rect().width, damping->rect().width);
}

// FixedMetrics at a whole scale: text, lines and every size k times as large.
struct ScaledMetrics final : glow::GlowTextMetrics {
    explicit ScaledMetrics(int factor) : k(factor) {}
    int textWidth(std::string_view l) const override { return k * FixedMetrics().textWidth(l); }
    int lineHeight() const override { return k * FixedMetrics().lineHeight(); }
    int ascent() const override { return k * FixedMetrics().ascent(); }
    double scale() const override { return k; }
    int k;
};

// At scale 2 the whole layout is twice as large: every rectangle, the
// sliders' tracks and thumbs, the popup's button, and so what the pointer
// hits and how far a drag moves a thumb.
TEST(Layout, EverythingScalesWithTheMetrics) {
    struct Tree {
        GlowWidgetRoot root;
        std::vector<glow::GlowWidget*> widgets;
        glow::GlowLabeledSliderWidget* slider = nullptr;
        glow::GlowLabeledPopupMenuWidget* popup = nullptr;
        GlowSize size;
        explicit Tree(const glow::GlowTextMetrics& m) {
            widgets.push_back(root.addLabel("Veldrune\n\nby Orrelan\n"));
            slider = root.addSlider(0.1, 10, 1, glow::GlowLabeledSliderWidget::logarithmic, 1,
                                    "%.2f", "Mass:\n%.2f", nullptr);
            widgets.push_back(slider);
            GlowQuickPanelWidget* ball = root.addPanel(GlowQuickPanelWidget::etchedStyle, "Ball");
            widgets.push_back(ball);
            widgets.push_back(
                ball->addCheckBox("NegativeX", glow::GlowCheckBoxWidget::off, nullptr));
            widgets.push_back(ball->addSlider(0.01, 1, 0.01,
                                              glow::GlowLabeledSliderWidget::logarithmic, 1, "%.2f",
                                              "X\n%.2f", nullptr));
            widgets.push_back(root.addPushButton("Load Texture", nullptr));
            popup = root.addPopupMenu("Texture :", nullptr);
            popup->appendItem("cloth");
            widgets.push_back(popup);
            size = root.pack(m);
        }
    };
    const auto twice = [](GlowRect r) {
        return GlowRect{2 * r.x, 2 * r.y, 2 * r.width, 2 * r.height};
    };
    Tree one{FixedMetrics()}, two{ScaledMetrics(2)};
    EXPECT_EQ(two.size, (GlowSize{2 * one.size.width, 2 * one.size.height}));
    for (size_t i = 0; i < one.widgets.size(); ++i) {
        EXPECT_EQ(two.widgets[i]->rect(), twice(one.widgets[i]->rect())) << i;
        const GlowRect r = one.widgets[i]->rect();
        EXPECT_EQ(two.root.hit(2 * r.x + 1, 2 * r.y + r.height) != nullptr,
                  one.root.hit(r.x, r.y + r.height / 2) != nullptr)
            << i;
    }
    EXPECT_EQ(two.slider->trackRect(), twice(one.slider->trackRect()));
    EXPECT_EQ(two.slider->thumbRect(), twice(one.slider->thumbRect()));
    EXPECT_EQ(two.popup->buttonRect(), twice(one.popup->buttonRect()));
    for (Tree* t : {&one, &two}) {
        const GlowRect track = t->slider->trackRect();
        const int y = track.y + track.height / 2;
        t->root.pointerDown(0, track.x, y);
        t->root.pointerDrag(track.x + track.width / 4, y);
        t->root.pointerUp(0, track.x + track.width / 4, y);
    }
    EXPECT_EQ(two.slider->value(), one.slider->value());
    EXPECT_DOUBLE_EQ(one.slider->value(), 0.1 * std::pow(100.0, 0.25));
}

} // namespace
