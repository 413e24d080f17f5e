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
struct SurfaceNormals {
    // Per triangle, the indices of its three corners in the particle array.
    std::vector<std::uint32_t> corners;
    // Particle p's triangles are ring[ringStart[p]] .. ring[ringStart[p + 1]],
    // as positions in the cloth's triangle list.
    std::vector<std::uint32_t> ringStart;
    std::vector<std::uint32_t> ring;
    // False when a particle lists a triangle outside the cloth; vertex normals
    // are then computed the plain way.
    bool ringsComplete = false;

    std::vector<Vec3> faces;
    std::vector<Vec3> facePositions;
    bool facesComputed = false;

    std::vector<Vec3> vertices;
    bool verticesCurrent = false;

    // 1 / mass per particle, filled by each wind application.
    std::vector<float> inverseMass;

    // Sizes every buffer and records the mesh; the only allocation.
    void build(const std::vector<Particle>& particles,
               const std::vector<std::unique_ptr<ClothTriangle>>& triangles);

    // The face normals of the current positions.
    const std::vector<Vec3>& currentFaces(const std::vector<Particle>& particles, SimdPath path);

    // normalized(averagedNormal()) of particle `index`, current unless positions
    // were written directly without markMoved().
    const Vec3& vertexNormal(const std::vector<Particle>& particles, std::size_t index,
                             SimdPath path);

    void markMoved() { verticesCurrent = false; }
};
