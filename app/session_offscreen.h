#pragma once
// A framebuffer of the replay's own, for frames rendered at a size of the
// user's choosing (--size) whatever the window's: colour multisampled where
// the GL offers it, depth, and a plain colour buffer the samples are
// resolved into to be read back. GL 3.0 or ARB_framebuffer_object.

#include <GL/gl.h>

#include <string>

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
    // Resolves the samples and leaves the plain buffer bound for reading;
    // then shows the frame in the window's back buffer, scaled to
    // windowWidth x windowHeight, and draws there again.
    void resolveAndShow(int windowWidth, int windowHeight) const;
    // The window's own buffers again, for the palette and the panels that
    // draw in the same context.
    void release() const;
    int samples() const { return samples_; }

  private:
    int width_ = 0;
    int height_ = 0;
    int samples_ = 0;
    GLuint drawn_ = 0;    // framebuffer drawn into (multisampled when offered)
    GLuint resolved_ = 0; // framebuffer read back
    GLuint renderbuffers_[3] = {0, 0, 0};
};
