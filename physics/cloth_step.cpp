#include "physics/cloth.h"

#include "physics/relaxation_kernels.h"

namespace {

// Lanes of each path's kernels: its vector width in floats. The scalar kernel
// takes any width.
int lanesOf(SimdPath path) {
    switch (path) {
    case SimdPath::Avx2:
        return 8;
    case SimdPath::Avx512:
        return 16;
    case SimdPath::Scalar:
    case SimdPath::Sse2:
        break;
    }
    return 4;
}

// Groups the path's kernel interleaves; the scalar one runs groups one by one.
int groupsPerBlockOf(SimdPath path) {
    return path == SimdPath::Scalar ? 1 : kVectorGroupsPerBlock;
}

// The relaxations of one step on the positions' rows, through column streams.
// False when the path has no stream kernel or the constraints are not the
// grid's.
bool relaxByStreams(Cloth& cloth, SimdPath path, float* positions) {
    if (path == SimdPath::Scalar) {
        return false;
    }
    RelaxationStreams& s = cloth.relaxationStreams;
    const int lanes = lanesOf(path);
    if (!s.matches(cloth.particles, cloth.constraints, lanes, streamSets(lanes))) {
        s.build(cloth.particles, cloth.constraints, cloth.columns, cloth.rows, kRelaxationPasses,
                lanes, streamSets(lanes));
    }
    if (!s.usable()) {
        return false;
    }
    const RelaxationStreamSteps steps{s.stepCount, s.loadOffset.data(), s.restLength.data(),
                                      s.movable.data()};
    switch (path) {
#if defined(__x86_64__)
    case SimdPath::Sse2:
        relax_sse2::relaxStreams(steps, positions);
        return true;
    case SimdPath::Avx2:
        relax_avx2::relaxStreams(steps, positions);
        return true;
    case SimdPath::Avx512:
        relax_avx512::relaxStreams(steps, positions);
        return true;
#endif
    default:
        return false;
    }
}

// The same through the level schedule. False when the cloth cannot be
// scheduled.
bool relaxByLevels(Cloth& cloth, SimdPath path, float* positions) {
    RelaxationSchedule& s = cloth.relaxationSchedule;
    const int lanes = lanesOf(path);
    const int groupsPerBlock = groupsPerBlockOf(path);
    if (!s.matches(cloth.particles, cloth.constraints, lanes, groupsPerBlock)) {
        s.build(cloth.particles, cloth.constraints, kRelaxationPasses, lanes, groupsPerBlock);
    }
    if (!s.usable()) {
        return false;
    }
    const RelaxationGroups groups{s.lanes,          s.groupCount,        s.offsetA.data(),
                                  s.offsetB.data(), s.restLength.data(), s.movable.data()};
    switch (path) {
#if defined(__x86_64__)
    case SimdPath::Sse2:
        relax_sse2::relaxGroups(groups, positions);
        break;
    case SimdPath::Avx2:
        relax_avx2::relaxGroups(groups, positions);
        break;
    case SimdPath::Avx512:
        relax_avx512::relaxGroups(groups, positions);
        break;
#endif
    default:
        relaxGroupsScalar(groups, positions);
        break;
    }
    return true;
}

} // namespace

void Cloth::step() {
    const SimdPath path = simdPathSupported(simdPath) ? simdPath : SimdPath::Scalar;
    const std::size_t count = particles.size();
    // One row per particle and the spare row; grown, never shrunk.
    stepPositions.resize(kRowFloats * (count + 1), 0.0f);
    float* positions = stepPositions.data();
    for (std::size_t i = 0; i < count; ++i) {
        setRow(positions, i, particles[i].position);
    }
    if (!relaxByStreams(*this, path, positions) && !relaxByLevels(*this, path, positions)) {
        stepPlain();
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        Particle& p = particles[i];
        p.position = rowAt(positions, i);
        p.integrate(damping, kStepSquared);
    }
    surfaceNormals.markMoved();
}

void Cloth::stepPlain() {
    for (int pass = 0; pass < kRelaxationPasses; ++pass) {
        relaxationPass();
    }
    integrationPass();
}

void Cloth::relaxationPass() {
    for (DistanceConstraint& constraint : constraints) {
        constraint.relax();
    }
    surfaceNormals.markMoved();
}

void Cloth::integrationPass() {
    for (Particle& p : particles) {
        p.integrate(damping, kStepSquared);
    }
    surfaceNormals.markMoved();
}

void Cloth::applyUniformForce(const Vec3& force) {
    for (Particle& p : particles) {
        p.applyForce(force);
    }
}

void Cloth::applyWind(const Vec3& wind) {
    const FrameForce force{wind, true};
    applyForces({&force, 1});
}

void Cloth::applyForces(std::span<const FrameForce> forces) {
    surfaceNormals.applyForces(particles, forces, simdPath);
}

void Cloth::applyWindPlain(const Vec3& wind) {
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
    surfaceNormals.markMoved();
}
