// Renders frames into multisampled storage, resolves each into a plain buffer and copies that to
// the window. create() comes first and must succeed; then each frame goes through bind(), its
// drawing and resolveAndShow(), after which bindResolved() picks the buffer to read and release()
// returns to the window's own. last_ ties the two together: resolveAndShow() advances it,
// bindResolved() counts back from it.
#define GL_GLEXT_PROTOTYPES 1
#include "app/session_offscreen.h"

#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {
// Four samples: smooth edges at a cost llvmpipe bears.
constexpr GLint kWantedSamples = 4;

bool framebuffersOffered() {
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // The version string starts with its major number, so "3.1" passes here while "2.1" has to
    // name the extension. A null string counts as not offered.
    if (version != nullptr && version[0] >= '3' && version[0] <= '9') {
        return true;
    }
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensions != nullptr && std::strstr(extensions, "GL_ARB_framebuffer_object") != nullptr;
}
} // namespace

int offscreenSamples() {
    // Stays 0 if the GL does not know the query, which asks for plain storage. A maximum of 8
    // gives 4 samples, a maximum of 2 gives 2.
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    return std::min(kWantedSamples, maxSamples);
}

// The GL ignores the name 0 when deleting, so a target whose create() stopped halfway is cleared
// here too. The context it was made in must be current.
OffscreenTarget::~OffscreenTarget() {
    if (drawn_ != 0) {
        glDeleteFramebuffers(1, &drawn_);
    }
    glDeleteFramebuffers(kResolvedBuffers, resolved_);
    glDeleteRenderbuffers(static_cast<GLsizei>(std::size(renderbuffers_)), renderbuffers_);
}

bool OffscreenTarget::create(int width, int height, std::string& error) {
    if (!framebuffersOffered()) {
        error = "--size needs framebuffer objects (GL 3.0), which this GL does not offer";
        return false;
    }
    width_ = width;
    height_ = height;
    samples_ = offscreenSamples();
    glGenRenderbuffers(static_cast<GLsizei>(std::size(renderbuffers_)), renderbuffers_);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[0]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[1]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH_COMPONENT24, width,
                                     height);
    // Same size and format as the multisampled colour, which a resolving blit needs.
    for (int buffer = 0; buffer < kResolvedBuffers; ++buffer) {
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[2 + buffer]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);

    glGenFramebuffers(1, &drawn_);
    glBindFramebuffer(GL_FRAMEBUFFER, drawn_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              renderbuffers_[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              renderbuffers_[1]);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glGenFramebuffers(kResolvedBuffers, resolved_);
    for (int buffer = 0; buffer < kResolvedBuffers; ++buffer) {
        glBindFramebuffer(GL_FRAMEBUFFER, resolved_[buffer]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  renderbuffers_[2 + buffer]);
        complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Storage the GL refuses, for its size or for want of memory, shows as an error or as an
    // incomplete framebuffer; both are asked.
    if (!complete || glGetError() != GL_NO_ERROR) {
        error = "--size " + std::to_string(width) + "x" + std::to_string(height) +
                ": this GL cannot make a framebuffer of that size";
        return false;
    }
    return true;
}

void OffscreenTarget::bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, drawn_);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
}

void OffscreenTarget::resolveAndShow(int windowWidth, int windowHeight) {
    last_ = (last_ + 1) % kResolvedBuffers;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, drawn_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved_[last_]);
    // A blit from multisampled storage may not scale, so the samples are resolved at full size
    // first and the plain copy is scaled to the window after.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved_[last_]);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    glFlush();
}

void OffscreenTarget::bindResolved(bool previous) const {
    // Adding kResolvedBuffers - 1 steps back one without going negative: with two buffers and
    // last_ 0, (0 + 1) % 2 is 1. `previous` needs two frames resolved before it.
    const int buffer = previous ? (last_ + kResolvedBuffers - 1) % kResolvedBuffers : last_;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved_[buffer]);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
}

void OffscreenTarget::release() const {
    // The read buffer belongs to the bound framebuffer, so the window's is bound before GL_BACK is
    // chosen.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
}
