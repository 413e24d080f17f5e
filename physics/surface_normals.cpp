#include "physics/surface_normals.h"

#include <algorithm>

#include "physics/surface_kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Shortest run worth a vector kernel: the widest kernel's rows per vector.
constexpr std::size_t kShortestRun = 4;

} // namespace

void SurfaceNormals::build(const std::vector<Particle>& particles,
                           const std::vector<std::unique_ptr<ClothTriangle>>& triangles,
                           int columns, int rows) {
    const Particle* base = particles.data();
    const std::size_t count = particles.size();
    // Each particle's triangles in creation order, corner by corner: the order
    // the cloth registered them in the particle's own list.
    std::vector<std::vector<std::uint32_t>> perParticle(count);
    corner0.clear();
    corner1.clear();
    corner2.clear();
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        const auto index = static_cast<std::uint32_t>(t);
        std::uint32_t c[3];
        for (int k = 0; k < 3; ++k) {
            c[k] = static_cast<std::uint32_t>(triangles[t]->corners[k] - base);
            perParticle[c[k]].push_back(index);
        }
        corner0.push_back(c[0]);
        corner1.push_back(c[1]);
        corner2.push_back(c[2]);
    }
    triangleStart.assign(1, 0);
    triangleOf.clear();
    for (const std::vector<std::uint32_t>& list : perParticle) {
        triangleOf.insert(triangleOf.end(), list.begin(), list.end());
        triangleStart.push_back(static_cast<std::uint32_t>(triangleOf.size()));
    }
    positionRows.assign(kRowFloats * count, 0.0f);
    faceRows.assign(kRowFloats * triangles.size(), 0.0f);
    facesComputed = false;
    vertexRows.assign(kRowFloats * count, 0.0f);
    verticesCurrent = false;

    // Triangle t = 2 * (column * (rows - 1) + row) + half of the cloth's
    // cells; any other mesh keeps the triangles' own order. Either way a
    // permutation, so the rows only move the pushes, never change them.
    const std::size_t triangleCount = triangles.size();
    const auto cellColumns = static_cast<std::size_t>(std::max(columns - 1, 0));
    const auto cellRows = static_cast<std::size_t>(std::max(rows - 1, 0));
    const std::size_t cells = cellColumns * cellRows;
    forceRowOf.resize(triangleCount);
    for (std::size_t t = 0; t < triangleCount; ++t) {
        const std::size_t cell = t / 2;
        forceRowOf[t] = static_cast<std::uint32_t>(
            triangleCount == 2 * cells
                ? (t % 2) * cells + (cell % cellRows) * cellColumns + cell / cellRows
                : t);
    }
    pushRowOf.resize(triangleOf.size());
    for (std::size_t r = 0; r < triangleOf.size(); ++r) {
        pushRowOf[r] = forceRowOf[triangleOf[r]];
    }
    runFirst.clear();
    runLength.clear();
    runSlots.clear();
    runRowStart.clear();
    runRows.clear();
    looseParticles.clear();
    const auto slotsOf = [this](std::size_t p) { return triangleStart[p + 1] - triangleStart[p]; };
    // Whether particle p's pushes are each one row on from particle p - 1's.
    const auto follows = [&](std::size_t p) {
        if (slotsOf(p) != slotsOf(p - 1)) {
            return false;
        }
        for (std::uint32_t j = 0; j < slotsOf(p); ++j) {
            if (pushRowOf[triangleStart[p] + j] != pushRowOf[triangleStart[p - 1] + j] + 1) {
                return false;
            }
        }
        return true;
    };
    for (std::size_t p = 0; p < count;) {
        std::size_t end = p + 1;
        while (end < count && slotsOf(p) > 0 && follows(end)) {
            ++end;
        }
        if (end - p >= kShortestRun) {
            runFirst.push_back(static_cast<std::uint32_t>(p));
            runLength.push_back(static_cast<std::uint32_t>(end - p));
            runSlots.push_back(slotsOf(p));
            runRowStart.push_back(static_cast<std::uint32_t>(runRows.size()));
            runRows.insert(runRows.end(), pushRowOf.begin() + triangleStart[p],
                           pushRowOf.begin() + triangleStart[p + 1]);
        } else {
            for (std::size_t q = p; q < end; ++q) {
                looseParticles.push_back(static_cast<std::uint32_t>(q));
            }
        }
        p = end;
    }

    inverseRows.assign(kRowFloats * count, 0.0f);
    accelerationRows.assign(kRowFloats * count, 0.0f);
    windRows.assign(kRowFloats * triangleCount, 0.0f);
}

const float* SurfaceNormals::currentFaces(const std::vector<Particle>& particles, SimdPath path) {
    if (facesComputed) {
        return faceRows.data();
    }
    float* positions = positionRows.data();
    for (std::size_t i = 0; i < particles.size(); ++i) {
        setRow(positions, i, particles[i].position);
    }
    const std::size_t count = corner0.size();
    std::size_t done = 0;
    if (simdPathSupported(path)) {
        switch (path) {
#if defined(__x86_64__)
        case SimdPath::Sse2:
            done =
                surface_sse2::faceNormals(positions, corner0.data(), corner1.data(), corner2.data(),
                                          count, forceRowOf.data(), faceRows.data());
            break;
        case SimdPath::Avx2:
            done =
                surface_avx2::faceNormals(positions, corner0.data(), corner1.data(), corner2.data(),
                                          count, forceRowOf.data(), faceRows.data());
            break;
        case SimdPath::Avx512:
            done = surface_avx512::faceNormals(positions, corner0.data(), corner1.data(),
                                               corner2.data(), count, forceRowOf.data(),
                                               faceRows.data());
            break;
#endif
        default:
            break;
        }
    }
    // The rest as ClothTriangle::faceNormal computes it.
    for (std::size_t t = done; t < count; ++t) {
        const Vec3 p0 = rowAt(positions, corner0[t]);
        const Vec3 p1 = rowAt(positions, corner1[t]);
        const Vec3 p2 = rowAt(positions, corner2[t]);
        setRow(faceRows.data(), forceRowOf[t], Vec3::normalized(Vec3::cross(p1 - p0, p2 - p0)));
    }
    facesComputed = true;
    return faceRows.data();
}

void SurfaceNormals::refreshVertices(const std::vector<Particle>& particles, SimdPath path) {
    if (verticesCurrent) {
        return;
    }
    const std::size_t count = particles.size();
    float* vertices = vertexRows.data();
    // The mean of each particle's face normals, summed over particle p's
    // triangles in the order of its own list, then all of them normalized.
    const float* faces = currentFaces(particles, path);
    for (std::size_t p = 0; p < count; ++p) {
        const std::uint32_t first = triangleStart[p];
        const std::uint32_t last = triangleStart[p + 1];
        Vec3 sum;
        for (std::uint32_t r = first; r < last; ++r) {
            sum += rowAt(faces, pushRowOf[r]);
        }
        // An empty list averages to (0, 0, 0), as averagedNormal returns.
        setRow(vertices, p,
               first == last ? Vec3() : sum * (1.0f / static_cast<float>(last - first)));
    }
    std::size_t done = 0;
    if (simdPathSupported(path)) {
        switch (path) {
#if defined(__x86_64__)
        case SimdPath::Sse2:
            done = surface_sse2::normalizeRows(vertices, count);
            break;
        case SimdPath::Avx2:
            done = surface_avx2::normalizeRows(vertices, count);
            break;
        case SimdPath::Avx512:
            done = surface_avx512::normalizeRows(vertices, count);
            break;
#endif
        default:
            break;
        }
    }
    for (std::size_t p = done; p < count; ++p) {
        setRow(vertices, p, Vec3::normalized(rowAt(vertices, p)));
    }
    verticesCurrent = true;
}

namespace {

// forces[i] = n * dot(n, wind) for the face normal n in faces[i], from
// `from` on, as ClothTriangle::applyWind computes it.
void windForcesFrom(std::size_t from, const float* faces, std::size_t count, const Vec3& wind,
                    float* forces) {
    for (std::size_t i = from; i < count; ++i) {
        const Vec3 n = rowAt(faces, i);
        setRow(forces, i, n * Vec3::dot(n, wind));
    }
}

} // namespace

// Each particle's acceleration and 1 / mass are read once for the whole list
// and written back at its end; in between every force adds to each particle's
// row in the plain order: a wind's pushes by the particle's own triangle list
// (the order the plain loop over triangles and corners delivers them), after
// the forces on all triangles are known. Off the scalar path the vector
// kernels do each lane's scalar operations: a wind's forces a group of rows at
// a time, the pushes of a run of particles a group of them at a time (the
// loose ones and each uniform force a row at a time).
void SurfaceNormals::applyForces(std::vector<Particle>& particles,
                                 std::span<const FrameForce> forces, SimdPath path) {
    if (forces.empty()) {
        return;
    }
    const std::size_t count = particles.size();
    const std::size_t triangles = corner0.size();
    float* inverses = inverseRows.data();
    float* accelerations = accelerationRows.data();
    for (std::size_t p = 0; p < count; ++p) {
        const float inverse = 1.0f / particles[p].mass;
        float* row = inverses + kRowFloats * p;
        row[0] = inverse;
        row[1] = inverse;
        row[2] = inverse;
        row[3] = inverse;
        setRow(accelerations, p, particles[p].acceleration);
    }
    const SimdPath kernels = simdPathSupported(path) ? path : SimdPath::Scalar;
    float* windForces = windRows.data();
    for (const FrameForce& f : forces) {
        if (!f.wind) {
#if defined(__x86_64__)
            if (kernels != SimdPath::Scalar) {
                const __m128 force = _mm_setr_ps(f.force.x, f.force.y, f.force.z, 0.0f);
                for (std::size_t p = 0; p < count; ++p) {
                    float* row = accelerations + kRowFloats * p;
                    const __m128 push = _mm_mul_ps(force, _mm_loadu_ps(inverses + kRowFloats * p));
                    _mm_storeu_ps(row, _mm_add_ps(_mm_loadu_ps(row), push));
                }
                continue;
            }
#endif
            for (std::size_t p = 0; p < count; ++p) {
                setRow(accelerations, p,
                       rowAt(accelerations, p) + f.force * inverses[kRowFloats * p]);
            }
            continue;
        }
        const float* faces = currentFaces(particles, path);
        std::size_t done = 0;
        switch (kernels) {
#if defined(__x86_64__)
        case SimdPath::Sse2:
            done = surface_sse2::windForces(faces, triangles, &f.force.x, windForces);
            break;
        case SimdPath::Avx2:
            done = surface_avx2::windForces(faces, triangles, &f.force.x, windForces);
            break;
        case SimdPath::Avx512:
            done = surface_avx512::windForces(faces, triangles, &f.force.x, windForces);
            break;
#endif
        default:
            break;
        }
        windForcesFrom(done, faces, triangles, f.force, windForces);
#if defined(__x86_64__)
        if (kernels != SimdPath::Scalar) {
            switch (kernels) {
            case SimdPath::Sse2:
                surface_sse2::addRunPushes(accelerations, inverses, windForces, runFirst.data(),
                                           runLength.data(), runSlots.data(), runRowStart.data(),
                                           runRows.data(), runFirst.size());
                break;
            case SimdPath::Avx2:
                surface_avx2::addRunPushes(accelerations, inverses, windForces, runFirst.data(),
                                           runLength.data(), runSlots.data(), runRowStart.data(),
                                           runRows.data(), runFirst.size());
                break;
            default:
                surface_avx512::addRunPushes(accelerations, inverses, windForces, runFirst.data(),
                                             runLength.data(), runSlots.data(), runRowStart.data(),
                                             runRows.data(), runFirst.size());
                break;
            }
            for (const std::uint32_t p : looseParticles) {
                float* row = accelerations + kRowFloats * p;
                const __m128 inverse = _mm_loadu_ps(inverses + kRowFloats * p);
                __m128 a = _mm_loadu_ps(row);
                for (std::uint32_t r = triangleStart[p]; r < triangleStart[p + 1]; ++r) {
                    const __m128 push = _mm_loadu_ps(windForces + kRowFloats * pushRowOf[r]);
                    a = _mm_add_ps(a, _mm_mul_ps(push, inverse));
                }
                _mm_storeu_ps(row, a);
            }
            continue;
        }
#endif
        for (std::size_t p = 0; p < count; ++p) {
            const float inverse = inverses[kRowFloats * p];
            Vec3 a = rowAt(accelerations, p);
            for (std::uint32_t r = triangleStart[p]; r < triangleStart[p + 1]; ++r) {
                a += rowAt(windForces, pushRowOf[r]) * inverse;
            }
            setRow(accelerations, p, a);
        }
    }
    for (std::size_t p = 0; p < count; ++p) {
        particles[p].acceleration = rowAt(accelerations, p);
    }
}
