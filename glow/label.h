#pragma once
#include <string>
#include <vector>

#include "glow/widget.h"

namespace glow {

// Static text, broken into lines at each '\n'.
class GlowLabelWidget : public GlowWidget {
  public:
    explicit GlowLabelWidget(const char* text);

    const std::string& text() const { return text_; }

    GlowSize measure(const GlowTextMetrics& metrics) const override;
    void paint(GlowPainter& painter) const override;
    GlowWidget* hit(int x, int y) override;

  private:
    std::string text_;
    std::vector<std::string> lines_;
};

} // namespace glow
