#include "physics/surface_normals.h"

#include "physics/surface_kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

void SurfaceNormals::build(const std::vector<Particle>& particles,
                           const std::vector<std::unique_ptr<ClothTriangle>>& triangles) {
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
    inverseMasses.assign(count, 0.0f);
    accelerationRows.assign(kRowFloats * count, 0.0f);
    windRows.assign(kRowFloats * triangles.size(), 0.0f);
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
            done = surface_sse2::faceNormals(positions, corner0.data(), corner1.data(),
                                             corner2.data(), count, faceRows.data());
            break;
        case SimdPath::Avx2:
            done = surface_avx2::faceNormals(positions, corner0.data(), corner1.data(),
                                             corner2.data(), count, faceRows.data());
            break;
        case SimdPath::Avx512:
            done = surface_avx512::faceNormals(positions, corner0.data(), corner1.data(),
                                               corner2.data(), count, faceRows.data());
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
        setRow(faceRows.data(), t, Vec3::normalized(Vec3::cross(p1 - p0, p2 - p0)));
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
            sum += rowAt(faces, triangleOf[r]);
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

// forces[t] = n * dot(n, wind) for the face normal n of triangle t, from
// `from` on, as ClothTriangle::applyWind computes it.
void windForcesFrom(std::size_t from, const float* faces, std::size_t count, const Vec3& wind,
                    float* forces) {
    for (std::size_t t = from; t < count; ++t) {
        const Vec3 n = rowAt(faces, t);
        setRow(forces, t, n * Vec3::dot(n, wind));
    }
}

} // namespace

// Each particle's acceleration and 1 / mass are read once for the whole list
// and written back at its end; in between every force adds to each particle's
// row in the plain order: a wind's pushes by the particle's own triangle list
// (the order the plain loop over triangles and corners delivers them), after
// the forces on all triangles are known. Off the scalar path the vector
// kernels do each lane's scalar operations: a wind's forces a group of rows at
// a time, then each particle's pushes and each uniform force a row at a time.
void SurfaceNormals::applyForces(std::vector<Particle>& particles,
                                 std::span<const FrameForce> forces, SimdPath path) {
    if (forces.empty()) {
        return;
    }
    const std::size_t count = particles.size();
    const std::size_t triangles = corner0.size();
    float* inverses = inverseMasses.data();
    float* accelerations = accelerationRows.data();
    for (std::size_t p = 0; p < count; ++p) {
        inverses[p] = 1.0f / particles[p].mass;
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
                    const __m128 push = _mm_mul_ps(force, _mm_set1_ps(inverses[p]));
                    _mm_storeu_ps(row, _mm_add_ps(_mm_loadu_ps(row), push));
                }
                continue;
            }
#endif
            for (std::size_t p = 0; p < count; ++p) {
                setRow(accelerations, p, rowAt(accelerations, p) + f.force * inverses[p]);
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
            for (std::size_t p = 0; p < count; ++p) {
                float* row = accelerations + kRowFloats * p;
                const __m128 inverse = _mm_set1_ps(inverses[p]);
                __m128 a = _mm_loadu_ps(row);
                for (std::uint32_t r = triangleStart[p]; r < triangleStart[p + 1]; ++r) {
                    const __m128 push = _mm_loadu_ps(windForces + kRowFloats * triangleOf[r]);
                    a = _mm_add_ps(a, _mm_mul_ps(push, inverse));
                }
                _mm_storeu_ps(row, a);
            }
            continue;
        }
#endif
        for (std::size_t p = 0; p < count; ++p) {
            Vec3 a = rowAt(accelerations, p);
            for (std::uint32_t r = triangleStart[p]; r < triangleStart[p + 1]; ++r) {
                a += rowAt(windForces, triangleOf[r]) * inverses[p];
            }
            setRow(accelerations, p, a);
        }
    }
    for (std::size_t p = 0; p < count; ++p) {
        particles[p].acceleration = rowAt(accelerations, p);
    }
}
