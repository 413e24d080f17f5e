#pragma once
#include <string>
#include <vector>

#include "glow/widget.h"

namespace glow {

// Static text, broken into lines at each '\n'.
class GlowLabelWidget : public GlowWidget {
public:
    explicit GlowLabelWidget(const char* text);

    GlowSize measure(const GlowTextMetrics& metrics) const override;
    void paint(GlowPainter& painter) const override;
    GlowWidget* hit(int x, int y) override;

private:
    std::vector<std::string> lines_;
};

}  // namespace glow
