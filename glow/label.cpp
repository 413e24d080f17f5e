/*
 * Splits the text once, at construction, so that measuring and painting walk the same stored
 * lines.
 */
#include "glow/label.h"

#include <algorithm>

#include "glow/painter.h"
#include "glow/text.h"

namespace glow {

GlowLabelWidget::GlowLabelWidget(const char* text) : text_(text), lines_(splitLines(text)) {}

GlowSize GlowLabelWidget::measure(const GlowTextMetrics& metrics) const {
    GlowSize s;
    for (const std::string& line : lines_)
        s.width = std::max(s.width, metrics.textWidth(line));
    // Blank lines count in full: three lines at 13 pixels each give 39.
    s.height = static_cast<int>(lines_.size()) * metrics.lineHeight();
    return s;
}

void GlowLabelWidget::paint(GlowPainter& painter) const {
    int top = rect().y;
    for (const std::string& line : lines_) {
        painter.text(rect().x, top, line, colours::text);
        // Steps by the same lineHeight that measure multiplies, so painted lines fill the measured
        // height.
        top += painter.metrics().lineHeight();
    }
}

// Labels take no input.
GlowWidget* GlowLabelWidget::hit(int, int) {
    return nullptr;
}

} // namespace glow
