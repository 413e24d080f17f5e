#pragma once

#include "physics/vec3.h"

// Particles per row and number of rows of every cloth.
inline constexpr int kClothGridSize = 25;
// Full passes over the constraint list per step; no convergence test.
inline constexpr int kRelaxationPasses = 15;
// Square of the fixed step (0.5) by which accelerations enter the positions.
inline constexpr float kStepSquared = 0.25f;
// Uniform force the frame applies to every particle before each step.
inline constexpr Vec3 kGravity = Vec3(0.0f, -0.005f, 0.0f);
// Texture name and image file of a new cloth.
inline constexpr const char* kDefaultClothTexture = "20-carpet-texture.jpg";
