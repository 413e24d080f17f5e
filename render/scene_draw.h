#pragma once

#include <string>

#include "physics/cloth.h"
#include "physics/vec3.h"

// The fixed-function drawing shared by the main window and the frame
// benchmark, so that the benchmark times exactly what the window draws. Each
// call needs a current GL context.

// Shading, clear colour, depth test and the two directional lights. Light
// positions are transformed by the model-view matrix current at the call.
void setUpSceneState();

// The cloth's triangles, lit and textured: colour material off, texturing on,
// colour white, then the library's texture of that name bound (with its
// parameters), then the triangles; texturing is off afterwards.
void drawClothMesh(const Cloth& cloth, const std::string& textureName);

// A force as a line from the origin: red while enabled, grey otherwise.
void drawForceIndicator(const Vec3& force, bool enabled);

// The ball: yellow through colour material, untextured.
void drawBall(const Vec3& centre, float radius);
