#include <GL/gl.h>

#include "ui/force_panel.h"

void ForcePanel::drawIndicator() const {
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_COLOR_MATERIAL);
    if (enabled) {
        glColor3f(1.0f, 0.0f, 0.0f);
    } else {
        glColor3f(0.5f, 0.5f, 0.5f);
    }
    glBegin(GL_LINES);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(force.x, force.y, force.z);
    glEnd();
    glColor3f(1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_COLOR_MATERIAL);
}
