#include "physics/cloth.h"

void Cloth::step() {
    for (int pass = 0; pass < kRelaxationPasses; ++pass) {
        relaxationPass();
    }
    integrationPass();
}

void Cloth::relaxationPass() {
    for (DistanceConstraint& constraint : constraints) {
        constraint.relax();
    }
}

void Cloth::integrationPass() {
    for (Particle& p : particles) {
        p.integrate(damping, kStepSquared);
    }
}

void Cloth::applyUniformForce(const Vec3& force) {
    for (Particle& p : particles) {
        p.applyForce(force);
    }
}

void Cloth::applyWind(const Vec3& wind) {
    for (const std::unique_ptr<ClothTriangle>& triangle : triangles) {
        triangle->applyWind(wind);
    }
}

// A particle strictly inside is moved by the whole radius along d / |d| (a
// reciprocal, then two scalings), ending at |d| + radius from the centre, not on
// the surface. One exactly at the centre has no outward direction and goes
// straight up.
void Cloth::collideWithSphere(float radius, const Vec3& centre) {
    for (Particle& p : particles) {
        const Vec3 d = p.position - centre;
        const float distance = Vec3::length(d);
        if (!(distance < radius)) {
            continue;
        }
        if (distance == 0.0f) {
            p.displace(Vec3(0.0f, radius, 0.0f));
        } else {
            p.displace((d * (1.0f / distance)) * radius);
        }
    }
}
