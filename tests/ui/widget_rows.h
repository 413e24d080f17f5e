#pragma once
// A window's widgets as built, read back from the widget tree: one row per
// widget, top to bottom, with what tests compare it against.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "glow/glow.h"

// What a row expects. Ranges apply to sliders only; `stored` is the pointer
// the window kept for the widget (null when it keeps none); `receiver` is the
// object its messages go to (null for labels and panels).
struct WidgetRow {
    WidgetRow(int depth_, std::string kind_, std::string text_,
              const glow::GlowWidget* stored_ = nullptr, const void* receiver_ = nullptr)
        : depth(depth_), kind(std::move(kind_)), text(std::move(text_)), stored(stored_),
          receiver(receiver_) {}
    // A slider's range, starting value and end-label template.
    WidgetRow range(double minimum_, double maximum_, double initial_,
                    std::string endLabelTemplate_) const {
        WidgetRow row = *this;
        row.minimum = minimum_;
        row.maximum = maximum_;
        row.initial = initial_;
        row.endLabelTemplate = std::move(endLabelTemplate_);
        return row;
    }
    // A check box that starts on.
    WidgetRow on() const {
        WidgetRow row = *this;
        row.state = 1;
        return row;
    }

    int depth; // 0 in the window, 1 in a panel of the window
    std::string kind;
    std::string text; // label template for sliders, title for panels
    const glow::GlowWidget* stored;
    const void* receiver;
    double minimum = 0, maximum = 0, initial = 0;
    std::string endLabelTemplate;
    int state = 0; // check boxes: their starting state
};

struct BuiltWidget {
    int depth;
    const glow::GlowWidget* widget;
};

inline void collectWidgets(const glow::GlowQuickPanelWidget& panel, int depth,
                           std::vector<BuiltWidget>& out) {
    for (const auto& child : panel.children()) {
        out.push_back({depth, child.get()});
        if (const auto* sub = dynamic_cast<const glow::GlowQuickPanelWidget*>(child.get())) {
            collectWidgets(*sub, depth + 1, out);
        }
    }
}

// The row a built widget gives: kind, text, receiver, range, state.
inline WidgetRow rowOf(const BuiltWidget& built) {
    using namespace glow;
    WidgetRow row{built.depth, "?", ""};
    row.stored = built.widget;
    if (const auto* l = dynamic_cast<const GlowLabelWidget*>(built.widget)) {
        row.kind = "label";
        row.text = l->text();
        row.stored = nullptr;
    } else if (const auto* p = dynamic_cast<const GlowQuickPanelWidget*>(built.widget)) {
        row.kind = p->style() == GlowQuickPanelWidget::etchedStyle ? "etched panel" : "panel";
        row.text = p->title();
        row.stored = nullptr;
    } else if (const auto* s = dynamic_cast<const GlowLabeledSliderWidget*>(built.widget)) {
        row.kind = s->mapping() == GlowSliderMapping::logarithmic && s->numTicks() == 1
                       ? "log slider, middle tick"
                       : "other slider";
        row.text = s->labelTemplate();
        row.receiver = s->receiver();
        row.minimum = s->minimum();
        row.maximum = s->maximum();
        row.initial = s->value();
        row.endLabelTemplate = s->endLabelTemplate();
    } else if (const auto* c = dynamic_cast<const GlowCheckBoxWidget*>(built.widget)) {
        row.kind = "check box";
        row.text = c->label();
        row.receiver = c->receiver();
        row.state = c->state();
    } else if (const auto* b = dynamic_cast<const GlowPushButtonWidget*>(built.widget)) {
        row.kind = "push button";
        row.text = b->label();
        row.receiver = b->receiver();
    } else if (const auto* m = dynamic_cast<const GlowLabeledPopupMenuWidget*>(built.widget)) {
        row.kind = m->numItems() == 0 ? "popup, no items" : "popup with items";
        row.text = m->label();
        row.receiver = m->receiver();
    }
    return row;
}

// The window's widgets, in order, against the expected rows; every number
// compared exactly.
inline void expectWidgets(const glow::GlowWidgetRoot& root, const std::vector<WidgetRow>& rows) {
    std::vector<BuiltWidget> built;
    collectWidgets(root, 0, built);
    ASSERT_EQ(built.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const WidgetRow got = rowOf(built[i]);
        const WidgetRow& want = rows[i];
        SCOPED_TRACE(testing::Message() << "widget " << i + 1 << ": " << want.text);
        EXPECT_EQ(got.depth, want.depth);
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_EQ(got.text, want.text);
        EXPECT_EQ(got.stored, want.stored);
        EXPECT_EQ(got.receiver, want.receiver);
        EXPECT_EQ(got.minimum, want.minimum);
        EXPECT_EQ(got.maximum, want.maximum);
        EXPECT_EQ(got.initial, want.initial);
        EXPECT_EQ(got.endLabelTemplate, want.endLabelTemplate);
        EXPECT_EQ(got.state, want.state);
    }
}
