/*
 * Turns the camera's fields into fixed-function OpenGL matrices: a resize records the projection
 * values, and each frame loads them again before building the model-view matrix.
 */
#include "app/camera.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace {

// Vertical field of view, in degrees, at zoom 1.
constexpr double kFieldOfViewDegrees = 30.0;
constexpr double kNearPlane = 0.01;
constexpr double kFarPlane = 1000.0;

} // namespace

void Camera::apply() const {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z);
    const float scale = static_cast<float>(zoom);
    glScalef(scale, scale, scale);
    glRotatef(yaw, 0.0f, 1.0f, 0.0f);
    glRotatef(pitch, 1.0f, 0.0f, 0.0f);
}

void Camera::reshape(int width, int height) {
    if (height != 0) {
        // Dividing as floats keeps the fraction: 640 by 480 gives about 1.333, where integers
        // would give 1.
        aspect = static_cast<double>(static_cast<float>(width) / static_cast<float>(height));
    }
    fieldOfView = zoom * kFieldOfViewDegrees;
    viewportWidth = width;
    viewportHeight = height;
    applyProjection();
}

void Camera::applyProjection() const {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fieldOfView, aspect, kNearPlane, kFarPlane);
    glViewport(0, 0, viewportWidth, viewportHeight);
    // paintFrame later calls glLoadIdentity without selecting a matrix itself, so the projection
    // must not stay current.
    glMatrixMode(GL_MODELVIEW);
}
