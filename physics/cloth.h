#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "physics/cloth_triangle.h"
#include "physics/constants.h"
#include "physics/distance_constraint.h"
#include "physics/frame_force.h"
#include "physics/particle.h"
#include "physics/relaxation_schedule.h"
#include "physics/relaxation_streams.h"
#include "physics/simd_path.h"
#include "physics/surface_normals.h"
#include "physics/vec3.h"

// A rectangular cloth: a grid of particles created flat in the x-z plane, tied by
// distance constraints to direct, diagonal and two-step neighbours, covered by two
// triangles per cell and pinned at both ends of row 0. Constraints and triangles
// point into `particles`, so a cloth is never copied or moved.
struct Cloth {
    int columns = kClothGridSize;
    int rows = kClothGridSize;
    float width;
    float height;
    std::string textureName = kDefaultClothTexture;
    std::string texturePath = kDefaultClothTexture;
    // Particle (column c, row r) is particles[c + r * columns].
    std::vector<Particle> particles;
    // Creation order is relaxation order.
    std::vector<DistanceConstraint> constraints;
    // Creation order is wind and drawing order.
    std::vector<std::unique_ptr<ClothTriangle>> triangles;
    float damping;

    // Instruction set of the fast step, wind and normals: the one chosen at
    // start, by default the fastest this processor runs, unless set otherwise.
    // Every path gives the same bits; an unsupported choice runs the scalar path.
    SimdPath simdPath = defaultSimdPath();

    // Caches of the fast paths. The relaxation schedules are built on first
    // use and rebuilt when the constraints or the pinning change: the vector
    // paths run column streams while the constraints are the grid's own, and
    // the level schedule otherwise. The normals' mesh tables are built with the
    // cloth, whose triangles never change. The step relaxes a copy of the
    // positions laid out as rows (vec3_rows.h).
    RelaxationStreams relaxationStreams;
    RelaxationSchedule relaxationSchedule;
    std::vector<float> stepPositions;
    mutable SurfaceNormals surfaceNormals;

    Cloth(float width, float height, float damping);
    Cloth(const Cloth&) = delete;
    Cloth& operator=(const Cloth&) = delete;

    // Every particle's mass becomes total / (columns * rows).
    void distributeMass(float total);
    // Copies both strings; loads nothing.
    void setTexture(const std::string& name, const std::string& path);
    // Appends a constraint whose rest length is the current distance of a and b.
    void addConstraint(Particle* a, Particle* b);

    // kRelaxationPasses relaxation passes, then one integration pass, with the
    // relaxations reordered into independent groups (RelaxationSchedule) and run
    // on `simdPath`. Bit for bit the result of stepPlain.
    void step();
    // The same step done literally: relaxationPass kRelaxationPasses times, then
    // integrationPass.
    void stepPlain();
    // One in-place, in-order (Gauss-Seidel) relaxation of every constraint.
    void relaxationPass();
    // Particle::integrate on every particle with `damping` and kStepSquared.
    void integrationPass();

    // Particle::applyForce on every particle, pinned ones included.
    void applyUniformForce(const Vec3& force);
    // applyForces with the one wind.
    void applyWind(const Vec3& wind);
    // The forces in list order, each as applyWindPlain or applyUniformForce
    // would add it, bit for bit: the winds from face normals computed once
    // for the current positions and shared until a particle moves, the
    // arithmetic on `simdPath`.
    void applyForces(std::span<const FrameForce> forces);
    // ClothTriangle::applyWind on every triangle, in list order.
    void applyWindPlain(const Vec3& wind);
    // Pushes each movable particle strictly inside the ball outward along its
    // offset from the centre by the whole radius.
    void collideWithSphere(float radius, const Vec3& centre);

    // normalized(particles[index].averagedNormal()), from a per-particle
    // array computed once after the particles last moved (see SurfaceNormals
    // for when that is). What ClothTriangle::emit draws.
    Vec3 vertexNormalAt(std::size_t index) const {
        if (!surfaceNormals.verticesCurrent) {
            surfaceNormals.refreshVertices(particles, simdPath);
        }
        return surfaceNormals.vertexAt(index);
    }

    // Position of p in `particles`; meaningful when ownsParticle(p). Address
    // arithmetic on integers, so any particle may be asked about.
    std::size_t indexOf(const Particle& p) const {
        return (reinterpret_cast<std::uintptr_t>(&p) -
                reinterpret_cast<std::uintptr_t>(particles.data())) /
               sizeof(Particle);
    }
    bool ownsParticle(const Particle& p) const {
        return indexOf(p) < particles.size() && &particles[indexOf(p)] == &p;
    }
};
