#pragma once

#include <GL/gl.h>

#include <string>
#include <vector>

#include "physics/cloth.h"
#include "physics/vec3.h"

// The fixed-function drawing shared by the main window and the frame
// benchmark, so that the benchmark times exactly what the window draws. Each
// call needs a current GL context.

// What one frame of the scene leaves in the GL context for the next: the
// model-view matrix (the camera of that frame) and the material that colour
// material last set. The context is shared by every window, so the main
// window keeps these itself instead of finding them where it left them.
// The initial values are a new context's: identity, GL's default material.
struct CarriedSceneState {
    GLfloat modelview[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Front, back.
    GLfloat ambient[2][4] = {{0.2f, 0.2f, 0.2f, 1.0f}, {0.2f, 0.2f, 0.2f, 1.0f}};
    GLfloat diffuse[2][4] = {{0.8f, 0.8f, 0.8f, 1.0f}, {0.8f, 0.8f, 0.8f, 1.0f}};
};

// Puts the carried state back, with the model-view matrix current, and
// everything else the frame draws with but does not set to a new context's
// values: every switch but depth test, texturing and lights 0 and 1 off,
// colour material's mode, the rest of the material, the light model, the
// texture environment and matrix, depth and colour masks, polygon mode,
// front face and line width. Another window may have left any of them.
void restoreSceneState(const CarriedSceneState& state);
// Reads it back at the end of a frame.
void keepSceneState(CarriedSceneState& state);

// Shading, clear colour, depth test and the two directional lights. Light
// positions are transformed by the model-view matrix current at the call.
void setUpSceneState();

// The ball's sphere, recorded once as a display list of GLUT's own calls and
// replayed; recorded again for another radius or another GL context (the
// GLXContext it was recorded in).
struct BallList {
    const void* context = nullptr;
    GLuint list = 0;
    float radius = 0.0f;
};

// What the drawing keeps from one frame to the next, owned by whoever draws
// (a window, the frame benchmark): the cloth's vertices, refilled every frame
// and grown, never shrunk, so that frames at rest allocate nothing, and the
// ball's list.
struct SceneDrawBuffers {
    ClothVertexBatch cloth;
    BallList ball;
};

// The cloth's triangles, lit and textured: colour material off, texturing on,
// colour white, then the library's texture of that name bound (with its
// parameters), then every triangle emitted (ClothTriangle::emit) and the
// batch drawn in one call; texturing is off afterwards.
void drawClothMesh(SceneDrawBuffers& buffers, const Cloth& cloth, const std::string& textureName);

// Force indicators: each added force a line from the origin, red while
// enabled, grey otherwise, drawn in the order added as GL_LINES from a vertex
// array with a colour per vertex (through colour material), in one draw per
// kBatchLines lines: the pixels of one glBegin(GL_LINES) .. glEnd with the
// colour set where it changes, at a fraction of the driver's work a vertex.
// The first draw turns texturing off and colour material on; the end leaves
// colour white, texturing on and colour material off. With no line, no GL
// call. Lines are kept in the object itself, so that a frame allocates
// nothing.
class ForceLines {
  public:
    static constexpr int kBatchLines = 128;

    ForceLines() = default;
    ForceLines(const ForceLines&) = delete;
    ForceLines& operator=(const ForceLines&) = delete;
    ~ForceLines();

    void add(const Vec3& force, bool enabled);

  private:
    // Position then colour, three floats each.
    struct Vertex {
        GLfloat position[3];
        GLfloat colour[3];
    };
    void draw();

    Vertex vertices_[2 * kBatchLines];
    int lines_ = 0;
    bool drawn_ = false;
};

// The ball: yellow through colour material, untextured.
void drawBall(SceneDrawBuffers& buffers, const Vec3& centre, float radius);
