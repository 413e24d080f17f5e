/*
 * Draws rectangles, borders, arrows and text with immediate-mode GL in window pixels. Drawing
 * calls belong between begin() and end(), on one current GL context, since they rely on the
 * projection and the disabled features begin() sets. Lines, outlines and borders all come down to
 * fillRect(), while text goes to drawTextLine().
 */
#include "glow/painter.h"

#include <GL/gl.h>

#include "glow/glyph_atlas.h"

namespace glow {

namespace {
void colour(GlowColour c) {
    glColor3ub(c.r, c.g, c.b);
}
} // namespace

void GlowPainter::begin(int width, int height) {
    // The attribute stack does not hold the matrices, so those are pushed separately; matrix mode
    // and viewport come back with the attributes.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit per pixel, origin at the top left, y downwards.
    glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glViewport(0, 0, width, height);
    for (GLenum cap : {GL_LIGHTING, GL_DEPTH_TEST, GL_TEXTURE_1D, GL_TEXTURE_2D, GL_CULL_FACE,
                       GL_BLEND, GL_ALPHA_TEST, GL_FOG, GL_SCISSOR_TEST, GL_STENCIL_TEST,
                       GL_COLOR_MATERIAL, GL_COLOR_LOGIC_OP, GL_POLYGON_STIPPLE, GL_LINE_STIPPLE,
                       GL_POLYGON_SMOOTH, GL_CLIP_PLANE0})
        glDisable(cap);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glShadeModel(GL_FLAT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void GlowPainter::end() {
    // The attributes are popped last, as they also restore the matrix mode that these pops change.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
}

void GlowPainter::clear(GlowColour c) {
    glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void GlowPainter::fillRect(const GlowRect& r, GlowColour c) {
    // glRecti would draw a negative size as a rectangle with swapped corners, so a line with x1
    // below x0 must stop here.
    if (r.width <= 0 || r.height <= 0)
        return;
    colour(c);
    glRecti(r.x, r.y, r.x + r.width, r.y + r.height);
}

void GlowPainter::hline(int x0, int x1, int y, GlowColour c) {
    fillRect({x0, y, x1 - x0, line()}, c);
}

void GlowPainter::vline(int x, int y0, int y1, GlowColour c) {
    fillRect({x, y0, line(), y1 - y0}, c);
}

void GlowPainter::strokeRect(const GlowRect& r, GlowColour c) {
    const int t = line();
    hline(r.x, r.right(), r.y, c);
    hline(r.x, r.right(), r.bottom() - t, c);
    vline(r.x, r.y, r.bottom(), c);
    vline(r.right() - t, r.y, r.bottom(), c);
}

void GlowPainter::bevel(const GlowRect& r, bool raised) {
    const int t = line();
    GlowColour light = raised ? colours::highlight : colours::shadow;
    GlowColour dark = raised ? colours::darkShadow : colours::highlight;
    hline(r.x, r.right(), r.y, light);
    vline(r.x, r.y, r.bottom(), light);
    // Drawn after the light lines, these take the top right and bottom left corners.
    hline(r.x, r.right(), r.bottom() - t, dark);
    vline(r.right() - t, r.y, r.bottom(), dark);
    if (raised) {
        hline(r.x + t, r.right() - t, r.bottom() - 2 * t, colours::shadow);
        vline(r.right() - 2 * t, r.y + t, r.bottom() - t, colours::shadow);
    }
}

void GlowPainter::etchedRect(const GlowRect& r) {
    // With 1-pixel lines and a width of 100, the highlight spans columns 1 to 99 and the shadow 0
    // to 98; the shadow comes second and wins where they cross.
    const int t = line();
    strokeRect({r.x + t, r.y + t, r.width - t, r.height - t}, colours::highlight);
    strokeRect({r.x, r.y, r.width - t, r.height - t}, colours::shadow);
}

void GlowPainter::arrowDown(const GlowRect& box, GlowColour c) {
    // Row by row, so that the edges fall on whole pixels.
    int half = box.width / 2;
    // A box 7 wide gives rows of 7, 5, 3 and 1 pixels; one 8 wide ends in a row of 0, which
    // fillRect() drops.
    for (int row = 0; row < box.height && row <= half; ++row)
        fillRect({box.x + row, box.y + row, box.width - 2 * row, 1}, c);
}

void GlowPainter::text(int x, int top, std::string_view line, GlowColour c) {
    if (line.empty())
        return;
    drawTextLine(metrics_, x, top + metrics_.ascent(), line, c.r, c.g, c.b);
}

} // namespace glow
