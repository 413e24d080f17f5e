#pragma once

#include "physics/vec3.h"

// The main window's view. The mouse moves eye and target together (along x
// and y only) and turns the scene by pitch and yaw; the palette sets zoom.
struct Camera {
    // Point looked at: the centre argument of gluLookAt.
    Vec3 target = Vec3(0.0f, 0.0f, 0.0f);
    Vec3 eye = Vec3(0.0f, 1.0f, 10.0f);
    Vec3 up = Vec3(0.0f, 1.0f, 0.0f);
    // Degrees: rotation of the scene about the X axis, then about the Y axis.
    float pitch = 0.0f;
    float yaw = 0.0f;
    // Uniform scale of the scene every frame, and factor of the vertical field
    // of view whenever the projection is rebuilt (at a resize).
    double zoom = 1.0;
    // Width / height at the last resize, divided in single precision.
    double aspect = static_cast<double>(640.0f / 480.0f);
    // Vertical field of view in degrees and window size, as of the last
    // resize: the projection every frame uses.
    double fieldOfView = 30.0;
    int viewportWidth = 640;
    int viewportHeight = 480;

    // Model-view: identity, look-at, scale by zoom, yaw about Y, pitch about X.
    // A vertex is thus pitched first, then yawed, scaled and viewed.
    void apply() const;

    // Records a perspective of 30 * zoom degrees over the new aspect and a
    // viewport over the whole window, then applies them. A zero height (a
    // minimised window) keeps the last aspect.
    void reshape(int width, int height);

    // The recorded projection (near 0.01, far 1000) and viewport into the
    // current context; leaves GL_MODELVIEW current.
    void applyProjection() const;
};
