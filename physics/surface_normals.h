#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "physics/cloth_triangle.h"
#include "physics/frame_force.h"
#include "physics/particle.h"
#include "physics/simd_path.h"
#include "physics/vec3.h"
#include "physics/vec3_rows.h"

// The face normals of a cloth's triangles and the vertex normals of its
// particles, each computed once and reused while it is known to be current,
// and the forces that reach the particles through them.
//
// Both kinds of normal are computed on the first request after the cloth
// marked them stale (markMoved); every Cloth operation that moves particles
// does so, so within a frame the face normals are computed once after the
// ball's collision and shared by every wind, and once more after the step for
// the drawing. Code that writes positions directly calls markMoved() before
// the next wind or drawing.
//
// Both give the bits of the plain computations: a face normal is
// ClothTriangle::faceNormal, and a vertex normal sums the particle's face normals
// in the order of its own triangle list, starting from zero, scales by
// 1 / count and normalizes, as normalized(Particle::averagedNormal()) does.
// Vectors are kept as rows (vec3_rows.h) for the kernels.
struct SurfaceNormals {
    // Per triangle, the indices of its corners 0, 1 and 2 in the particle array.
    std::vector<std::uint32_t> corner0;
    std::vector<std::uint32_t> corner1;
    std::vector<std::uint32_t> corner2;
    // Particle p's triangles are triangleOf[triangleStart[p]] ..
    // triangleOf[triangleStart[p + 1]], as positions in the cloth's triangle
    // list, in the order of its own list. The cloth registers each triangle with
    // its corners as it creates them, so this is also the order a wind reaches
    // the particle (by triangle, then by corner); the vertex normals and the
    // wind both sum over it.
    std::vector<std::uint32_t> triangleStart;
    std::vector<std::uint32_t> triangleOf;

    // The positions the face normals were computed from, and the normals.
    std::vector<float> positionRows;
    std::vector<float> faceRows;
    bool facesComputed = false;

    std::vector<float> vertexRows;
    bool verticesCurrent = false;

    // The row of faceRows and windRows that holds triangle t's face normal
    // and wind force. On a cloth's grid of columns x rows the rows hold the
    // first halves of the cells, then the second halves, each row of cells
    // after the other, so that a particle's pushes and those of the next
    // particle along its row lie in consecutive rows, slot for slot.
    // pushRowOf[r] is the row of the triangle triangleOf[r] names.
    std::vector<std::uint32_t> forceRowOf;
    std::vector<std::uint32_t> pushRowOf;
    // Runs of consecutive particles with as many pushes each, every one of
    // them a row further on than the same push of the particle before:
    // particles runFirst[i] .. + runLength[i] - 1, runSlots[i] pushes each,
    // the first particle's at rows runRows[runRowStart[i] ..]. The particles
    // of no run are the loose ones.
    std::vector<std::uint32_t> runFirst;
    std::vector<std::uint32_t> runLength;
    std::vector<std::uint32_t> runSlots;
    std::vector<std::uint32_t> runRowStart;
    std::vector<std::uint32_t> runRows;
    std::vector<std::uint32_t> looseParticles;

    // Per force batch: each particle's 1 / mass (a row of four copies) and
    // acceleration, and per wind the force on each triangle.
    std::vector<float> inverseRows;
    std::vector<float> accelerationRows;
    std::vector<float> windRows;

    // Sizes every buffer and records the mesh, whose particles form a grid of
    // columns x rows when it is a cloth's; the only allocation.
    void build(const std::vector<Particle>& particles,
               const std::vector<std::unique_ptr<ClothTriangle>>& triangles, int columns, int rows);

    // Face normal rows of the current positions.
    const float* currentFaces(const std::vector<Particle>& particles, SimdPath path);

    // Computes every particle's normalized(averagedNormal()) unless they are
    // current.
    void refreshVertices(const std::vector<Particle>& particles, SimdPath path);

    Vec3 vertexAt(std::size_t index) const { return rowAt(vertexRows.data(), index); }

    // What Cloth::applyForces adds, force by force in list order: a wind, for
    // each triangle in order, for each corner, acceleration += (n * dot(n,
    // wind)) * (1 / mass); a uniform force, acceleration += force * (1 / mass)
    // on every particle.
    void applyForces(std::vector<Particle>& particles, std::span<const FrameForce> forces,
                     SimdPath path);

    void markMoved() {
        facesComputed = false;
        verticesCurrent = false;
    }
};
