#pragma once
// A framebuffer of the replay's own, for frames rendered at a size of the
// user's choosing (--size) whatever the window's: colour multisampled where
// the GL offers it, depth, and two plain colour buffers the samples are
// resolved into by turns to be read back, so that one frame's pixels are
// read while the GL still draws the next. GL 3.0 or ARB_framebuffer_object.

#include <GL/gl.h>

#include <string>

#include "record/render_memory.h"

// The samples a target's colour and depth get in the current context: four
// where the GL offers them, fewer where it offers fewer.
int offscreenSamples();

class OffscreenTarget {
  public:
    OffscreenTarget() = default;
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    // In the current context; false with a line when the GL cannot.
    bool create(int width, int height, std::string& error);
    // The frame draws here from now on.
    void bind() const;
    // Resolves the samples into the plain buffer the frame before last was
    // resolved into; then shows the frame in the window's back buffer,
    // scaled to windowWidth x windowHeight, draws there again and sends the
    // GL what it has been given (for its threads to work on meanwhile).
    void resolveAndShow(int windowWidth, int windowHeight);
    // Binds for reading the plain buffer of the last frame resolved, or
    // (`previous`) of the one before it, which the GL has finished with
    // once the last frame has been sent.
    void bindResolved(bool previous) const;
    // The window's own buffers again, for the palette and the panels that
    // draw in the same context.
    void release() const;
    int samples() const { return samples_; }

  private:
    int width_ = 0;
    int height_ = 0;
    int samples_ = 0;
    GLuint drawn_ = 0; // framebuffer drawn into (multisampled when offered)
    // Framebuffers read back, by turns; last_ is the last resolved into.
    GLuint resolved_[kResolvedBuffers] = {0, 0};
    int last_ = 0;
    // Colour and depth of drawn_, then the colour of each resolved_.
    GLuint renderbuffers_[2 + kResolvedBuffers] = {0, 0, 0, 0};
};
