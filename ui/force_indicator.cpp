/*
 * Passes the stored force, so a disabled panel still shows its line.
 */
#include "render/scene_draw.h"
#include "ui/force_panel.h"

void ForcePanel::drawIndicator() const {
    drawForceIndicator(force, enabled);
}
