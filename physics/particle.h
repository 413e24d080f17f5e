#pragma once

#include <vector>

#include "physics/vec3.h"

struct ClothTriangle;

// A point mass advanced by damped position Verlet. The velocity is implicit:
// position - previousPosition.
struct Particle {
    bool movable = true;
    float mass = 1.0f;
    Vec3 position;
    Vec3 previousPosition;
    // Sum of force / mass applied since the last integration.
    Vec3 acceleration;
    // Triangles this particle is a corner of, in registration order; not owned.
    std::vector<ClothTriangle*> triangles;

    Particle() = default;
    explicit Particle(const Vec3& start) : position(start), previousPosition(start) {}

    // Applies to pinned particles too; integration is what ignores them.
    void applyForce(const Vec3& force) { acceleration += force * (1.0f / mass); }

    // new = (p + (p - prev) * (1 - damping)) + a * stepSquared, per component, in
    // that grouping. A pinned particle keeps everything, its acceleration included.
    void integrate(float damping, float stepSquared) {
        if (!movable) {
            return;
        }
        const float keep = 1.0f - damping;
        const Vec3 next =
            (position + (position - previousPosition) * keep) + acceleration * stepSquared;
        previousPosition = position;
        position = next;
        acceleration = Vec3();
    }

    // Moves the position only, so the offset also becomes velocity at the next
    // integration.
    void displace(const Vec3& offset) {
        if (movable) {
            position += offset;
        }
    }

    void pin() { movable = false; }

    void addTriangle(ClothTriangle* triangle) { triangles.push_back(triangle); }

    // Mean of the unit face normals of this particle's triangles, recomputed from
    // the current positions; not normalized. (0, 0, 0) when it has no triangle.
    Vec3 averagedNormal() const;
};
