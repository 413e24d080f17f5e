#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

#include "physics/cloth_triangle.h"
#include "physics/frame_force.h"
#include "physics/particle.h"
#include "physics/simd_path.h"
#include "physics/surface_kernels.h"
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
//
// Face normals and wind forces are kept one axis an array (x of every slot,
// then y, then z), in "slots" laid out so that, on a cloth's grid, particle
// p's k-th push of a wind lies in slot p + slotOffset[k] for every particle:
// a vector of consecutive particles then takes each push as one load. The
// particles' accelerations and 1 / mass are kept the same way while the forces
// are added. The vertex normals are rows (vec3_rows.h).
struct SurfaceNormals {
    static constexpr int kSlots = kSurfacePushes;
    // Particle arrays are padded to a multiple of the widest kernel's lanes.
    static constexpr std::size_t kLanePadding = 16;

    // Particle p's triangles are triangleOf[triangleStart[p]] ..
    // triangleOf[triangleStart[p + 1]], as positions in the cloth's triangle
    // list, in the order of its own list. The cloth registers each triangle with
    // its corners as it creates them, so this is also the order a wind reaches
    // the particle (by triangle, then by corner); the vertex normals and the
    // wind both sum over it. pushSlotOf[r] is the slot of triangle
    // triangleOf[r].
    std::vector<std::uint32_t> triangleStart;
    std::vector<std::uint32_t> triangleOf;
    std::vector<std::uint32_t> pushSlotOf;

    // Per slot, 1 when a triangle's, 0 when a pad's.
    std::vector<std::uint8_t> slotHasTriangle;
    // Per slot, the corners 0, 1 and 2 of its triangle in the particle array;
    // a slot of no triangle has all three at particle 0, so its normal is zero.
    std::vector<std::uint32_t> corner0;
    std::vector<std::uint32_t> corner1;
    std::vector<std::uint32_t> corner2;
    std::size_t slotCount = 0;

    // The positions the face normals were computed from (rows), and the
    // normals (slots, an axis an array).
    std::vector<float> positionRows;
    std::vector<float> faceAxes;
    bool facesComputed = false;

    std::vector<float> vertexRows;
    bool verticesCurrent = false;

    // On a grid of C columns and N particles, the slot of the first triangle
    // of cell (c, r) is C + 1 + c + r * C, of the second 2 * (C + 1) + N + c +
    // r * C. Particle p = (i, j) = i + j * C is a corner of, in the order of
    // its list, the second triangle of cell (i - 1, j - 1), both of (i - 1, j),
    // both of (i, j - 1) and the first of (i, j), where they exist: slots p +
    // slotOffset[k] for k = 0 .. 5.
    std::uint32_t slotOffset[kSlots] = {};
    // Bit k of pushBits[p] is set when particle p has push k. A particle whose
    // list is not such a sequence (on any mesh but a grid) has no bit set and
    // is one of the loose ones, whose pushes are added by its own list.
    std::vector<std::uint8_t> pushBits;
    std::vector<std::uint32_t> looseParticles;
    // For each vector kernel's lanes (kKernelWidths[w]), per group of that many
    // particles and per push k, the lanes that have it: laneBits[w][group *
    // kSlots + k].
    static constexpr int kKernelWidths[] = {4, 8, 16};
    std::vector<std::uint32_t> laneBits[std::size(kKernelWidths)];
    // Whether every push a lane lacks reads a pad (no loose particle, none
    // of a grid's missing pushes at a triangle's slot); and per group of
    // slots of each width, the slots that hold a triangle.
    bool padsAddNothing = false;
    std::vector<std::uint32_t> realLaneBits[std::size(kKernelWidths)];

    // While forces are added: each particle's acceleration and 1 / mass (an
    // axis an array, padded with zeros), and per wind the force in each slot;
    // when every particle has one mass, the force times its 1 / mass, and -0
    // in the pads if padsAddNothing.
    std::size_t lanes = 0;
    std::vector<float> accelerationAxes;
    std::vector<float> inverses;
    std::vector<float> windAxes;

    // Sizes every buffer and records the mesh, whose particles form a grid of
    // columns x rows when it is a cloth's; the only allocation.
    void build(const std::vector<Particle>& particles,
               const std::vector<std::unique_ptr<ClothTriangle>>& triangles, int columns, int rows);

    // Face normals of the current positions: x of every slot, then y, then z.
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
