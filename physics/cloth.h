#pragma once

#include <memory>
#include <string>
#include <vector>

#include "physics/cloth_triangle.h"
#include "physics/constants.h"
#include "physics/distance_constraint.h"
#include "physics/particle.h"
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

    Cloth(float width, float height, float damping);
    Cloth(const Cloth&) = delete;
    Cloth& operator=(const Cloth&) = delete;

    // Every particle's mass becomes total / (columns * rows).
    void distributeMass(float total);
    // Copies both strings; loads nothing.
    void setTexture(const std::string& name, const std::string& path);
    // Appends a constraint whose rest length is the current distance of a and b.
    void addConstraint(Particle* a, Particle* b);

    // kRelaxationPasses relaxation passes, then one integration pass.
    void step();
    // One in-place, in-order (Gauss-Seidel) relaxation of every constraint.
    void relaxationPass();
    // Particle::integrate on every particle with `damping` and kStepSquared.
    void integrationPass();

    // Particle::applyForce on every particle, pinned ones included.
    void applyUniformForce(const Vec3& force);
    // ClothTriangle::applyWind on every triangle, in list order.
    void applyWind(const Vec3& wind);
    // Pushes each movable particle strictly inside the ball outward along its
    // offset from the centre by the whole radius.
    void collideWithSphere(float radius, const Vec3& centre);
};
