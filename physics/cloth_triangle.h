#pragma once

#include <cstdint>
#include <vector>

#include "physics/particle.h"
#include "physics/vec3.h"

struct Cloth;

// One corner as the drawing hands it to GL: texture coordinate, unit normal,
// position.
struct ClothVertex {
    float texCoord[2];
    float normal[3];
    float position[3];
};

// A cloth's triangles as the drawing sends them: one vertex per particle of
// the cloth (the corners of a particle all carry its texture coordinate and
// normal, so GL transforms and lights each particle once) and, per triangle
// in list order, the indices of its three corners' vertices.
struct ClothVertexBatch {
    std::vector<ClothVertex> vertices;
    std::vector<std::uint32_t> indices;
};

// One triangle of the cloth surface: three corner particles (not owned) and a
// texture coordinate per corner.
struct ClothTriangle {
    Particle* corners[3];
    // u, v, u, v, u, v, one pair per corner.
    float texCoords[3][2];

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

    // The draw of the triangle: texture coordinate, normalized averaged normal
    // (cloth.vertexNormal) and position of corners 0, 1 and 2, each written to
    // its particle's vertex in batch.vertices (sized to the cloth's particles),
    // and the three indices appended to batch.indices. The corners are
    // particles of `cloth`.
    void emit(const Cloth& cloth, ClothVertexBatch& batch) const;
};
