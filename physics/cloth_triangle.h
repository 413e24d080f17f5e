#pragma once

#include "physics/particle.h"
#include "physics/vec3.h"

struct Cloth;

// One triangle of the cloth surface: three corner particles (not owned) and a
// texture coordinate per corner.
struct ClothTriangle {
    Particle* corners[3];
    // u, v, u, v, u, v: each pair can go straight to glTexCoord2fv.
    float texCoords[3][2];
    // The cloth whose cached vertex normals the drawing uses; null for a
    // triangle outside any cloth, which computes them from its corners.
    const Cloth* owner = nullptr;

    // Corners (a, b, c). The texture coordinates come from the grid cell
    // (column, row) alone, for the corner layout the cloth builds: the first half
    // has corners (column + 1, row), (column, row), (column, row + 1); the second
    // (column + 1, row + 1), (column + 1, row), (column, row + 1).
    ClothTriangle(Particle* a, Particle* b, Particle* c, int column, int row, int columns, int rows,
                  bool secondHalf);

    // Unit normal along cross(p1 - p0, p2 - p0); (0, 0, 0) for a zero-area triangle.
    Vec3 faceNormal() const;

    // Adds the wind's component along the face normal, whole, to each corner.
    void applyWind(const Vec3& wind) const;

    // Texture coordinate, normalized averaged normal and vertex of corners 0, 1,
    // 2, inside an open glBegin(GL_TRIANGLES). Defined by the drawing library.
    // The normal is `owner`'s vertexNormal when there is an owner.
    void emit() const;
};
