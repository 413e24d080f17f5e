#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "physics/cloth_triangle.h"
#include "physics/particle.h"
#include "physics/simd_path.h"
#include "physics/vec3.h"

// The face normals of a cloth's triangles and the vertex normals of its
// particles, each computed once and reused while it is known to be current.
//
// Face normals (wind, and the vertex normals) are served only while every
// particle position is, bit for bit, the one they were computed from: each
// request compares the positions with that copy, so no way of moving a particle,
// direct writes included, can make them stale.
//
// Vertex normals (drawing) are computed on the first request after the cloth
// marked them stale; every Cloth operation that moves particles does so. Code
// that writes positions directly and then draws calls markMoved() first.
//
// Both give the bits of the plain computations: a face normal is
// ClothTriangle::faceNormal, and a vertex normal sums the particle's face normals
// in the order of its own triangle list, starting from zero, scales by
// 1 / count and normalizes, as normalized(Particle::averagedNormal()) does.
// Vectors are kept as rows of four floats (x, y, z, unused) for the kernels.
struct SurfaceNormals {
    static constexpr int kRow = 4;

    // Per triangle, the indices of its corners 0, 1 and 2 in the particle array.
    std::vector<std::uint32_t> corner0;
    std::vector<std::uint32_t> corner1;
    std::vector<std::uint32_t> corner2;
    // Particle p's triangles are ring[ringStart[p]] .. ring[ringStart[p + 1]],
    // as positions in the cloth's triangle list, in the order of its own list.
    std::vector<std::uint32_t> ringStart;
    std::vector<std::uint32_t> ring;
    // False when a particle lists a triangle outside the cloth; vertex normals
    // are then computed the plain way.
    bool ringsComplete = false;
    // The same for the wind, in the order a wind reaches each particle: by
    // triangle, then by corner (a triangle naming a particle twice pushes twice).
    std::vector<std::uint32_t> windStart;
    std::vector<std::uint32_t> windRing;

    // The positions the face normals were computed from, and the normals.
    std::vector<float> positionRows;
    std::vector<float> faceRows;
    bool facesComputed = false;

    std::vector<float> vertexRows;
    bool verticesCurrent = false;

    // Per wind application: 1 / mass per particle and the force on each triangle.
    std::vector<float> inverseMass;
    std::vector<float> windRows;

    // Sizes every buffer and records the mesh; the only allocation.
    void build(const std::vector<Particle>& particles,
               const std::vector<std::unique_ptr<ClothTriangle>>& triangles);

    // Face normal rows of the current positions.
    const float* currentFaces(const std::vector<Particle>& particles, SimdPath path);

    // Computes every particle's normalized(averagedNormal()) unless they are
    // current.
    void refreshVertices(const std::vector<Particle>& particles, SimdPath path);

    Vec3 vertexAt(std::size_t index) const {
        const float* row = vertexRows.data() + kRow * index;
        return Vec3(row[0], row[1], row[2]);
    }

    // What Cloth::applyWind adds: for each triangle in order, for each corner,
    // acceleration += (n * dot(n, wind)) * (1 / mass).
    void applyWind(std::vector<Particle>& particles, const Vec3& wind, SimdPath path);

    void markMoved() { verticesCurrent = false; }
};
