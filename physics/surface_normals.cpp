/*
 * Turns a cloth's particle positions into unit normals per triangle and per particle, and into
 * wind accelerations. build records the mesh as particle indices and must run before the rest, and
 * again if the mesh changes. Vertex normals and wind both start from currentFaces, which
 * recomputes the faces only when a position differs from its stored copy. For the normals, a
 * vector kernel does whole groups and a scalar loop carries on from the count it returns, so an
 * unsupported path just leaves every item to that loop.
 */
#include "physics/surface_normals.h"

#include <cstring>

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
    // Cleared first so that a repeated build replaces the mesh instead of appending to it.
    corner0.clear();
    corner1.clear();
    corner2.clear();
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        const auto index = static_cast<std::uint32_t>(t);
        std::uint32_t c[3];
        for (int k = 0; k < 3; ++k) {
            // The corners point into the particle array, so the distance from base is the
            // particle's index. This holds only if the triangles refer to this very vector.
            c[k] = static_cast<std::uint32_t>(triangles[t]->corners[k] - base);
            perParticle[c[k]].push_back(index);
        }
        corner0.push_back(c[0]);
        corner1.push_back(c[1]);
        corner2.push_back(c[2]);
    }
    // Flattens the lists into one array plus offsets. Triangles (0, 1, 2) and (2, 1, 3) give
    // triangleOf = 0, 0, 1, 0, 1, 1 and triangleStart = 0, 1, 3, 5, 6, so particle 1 owns entries
    // 1 and 2. The leading 0 gives one more offset than particles, which lets p + 1 be read for
    // the last one.
    triangleStart.assign(1, 0);
    triangleOf.clear();
    for (const std::vector<std::uint32_t>& list : perParticle) {
        triangleOf.insert(triangleOf.end(), list.begin(), list.end());
        triangleStart.push_back(static_cast<std::uint32_t>(triangleOf.size()));
    }
    positionRows.assign(kRowFloats * count, 0.0f);
    faceRows.assign(kRowFloats * triangles.size(), 0.0f);
    // The zero rows are no copied pose, so the flag forces a first computation even if every
    // particle sits at the origin.
    facesComputed = false;
    vertexRows.assign(kRowFloats * count, 0.0f);
    verticesCurrent = false;
    windRows.assign(kRowFloats * triangles.size(), 0.0f);
}

const float* SurfaceNormals::currentFaces(const std::vector<Particle>& particles, SimdPath path) {
    bool current = facesComputed;
    float* positions = positionRows.data();
    for (std::size_t i = 0; i < particles.size(); ++i) {
        float* row = positions + kRowFloats * i;
        // Compares bits, not values: a NaN equals its own copy and does not force endless
        // recomputation, while 0.0 turning into -0.0 counts as a move. The loop runs on after a
        // difference because every changed row must be copied before the faces are computed.
        if (std::memcmp(row, &particles[i].position, sizeof(Vec3)) != 0) {
            std::memcpy(row, &particles[i].position, sizeof(Vec3));
            current = false;
        }
    }
    if (current) {
        return faceRows.data();
    }
    const std::size_t count = corner0.size();
    std::size_t done = 0;
    // With 10 triangles, SSE2 and AVX2 both return 8 and the scalar loop does triangles 8 and 9;
    // AVX-512 returns 0 and it does all ten.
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
    // Positions are not compared on this early return, so a direct write goes unnoticed here until
    // markMoved() clears the flag.
    if (verticesCurrent) {
        return;
    }
    const std::size_t count = particles.size();
    float* vertices = vertexRows.data();
    // The mean of each particle's face normals, summed over particle p's
    // triangles in the order of its own list, then all of them normalized.
    const float* faces = currentFaces(particles, path);
    for (std::size_t p = 0; p < count; ++p) {
        // Equal offsets mean a particle without triangles; dividing by that count would give
        // infinity, and infinity times the zero sum is NaN.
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
    // Starts at done because the rows are normalized in place: a second pass over finished rows
    // could change their last bits.
    for (std::size_t p = done; p < count; ++p) {
        setRow(vertices, p, Vec3::normalized(rowAt(vertices, p)));
    }
    verticesCurrent = true;
}

// Two passes with the plain order kept: each triangle's force once, then each
// particle adds its pushes in the order the plain loop delivers them. Off the
// scalar path the three components go through one 4-float register; each lane
// does the scalar operations.
void SurfaceNormals::applyWind(std::vector<Particle>& particles, const Vec3& wind, SimdPath path) {
    const float* faces = currentFaces(particles, path);
    float* forces = windRows.data();
    const std::size_t triangles = corner0.size();
#if defined(__x86_64__)
    if (path != SimdPath::Scalar) {
        for (std::size_t t = 0; t < triangles; ++t) {
            const float* n = faces + kRowFloats * t;
            // With n = (0, 0, 1) and wind (3, 0, 2), s is 2 and the force (0, 0, 2). Reversing n
            // flips s as well, so the force does not depend on which way the triangle faces.
            const float s = n[0] * wind.x + n[1] * wind.y + n[2] * wind.z;
            _mm_storeu_ps(forces + kRowFloats * t, _mm_mul_ps(_mm_loadu_ps(n), _mm_set1_ps(s)));
        }
        for (std::size_t p = 0; p < particles.size(); ++p) {
            Particle& particle = particles[p];
            // Each force is scaled before it is added; summing the forces first and scaling once
            // would round differently. For mass 4, a force of (0, 0, 2) adds (0, 0, 0.5).
            const __m128 inverse = _mm_set1_ps(1.0f / particle.mass);
            const Vec3& a = particle.acceleration;
            // Starts from the acceleration already present, so wind adds to earlier contributions.
            // The fourth lane only fills the register and is dropped on the way back.
            __m128 acceleration = _mm_setr_ps(a.x, a.y, a.z, 0.0f);
            for (std::uint32_t r = triangleStart[p]; r < triangleStart[p + 1]; ++r) {
                const __m128 force = _mm_loadu_ps(forces + kRowFloats * triangleOf[r]);
                acceleration = _mm_add_ps(acceleration, _mm_mul_ps(force, inverse));
            }
            // _mm_store_ps requires a 16-byte aligned address, which a plain float array does not
            // guarantee.
            alignas(16) float sum[kRowFloats];
            _mm_store_ps(sum, acceleration);
            particle.acceleration = Vec3(sum[0], sum[1], sum[2]);
        }
        return;
    }
#endif
    // Reached on the scalar path, and on every path where the x86 block is not compiled.
    for (std::size_t t = 0; t < triangles; ++t) {
        const Vec3 n = rowAt(faces, t);
        setRow(forces, t, n * Vec3::dot(n, wind));
    }
    for (std::size_t p = 0; p < particles.size(); ++p) {
        Particle& particle = particles[p];
        const float inverse = 1.0f / particle.mass;
        Vec3 acceleration = particle.acceleration;
        for (std::uint32_t r = triangleStart[p]; r < triangleStart[p + 1]; ++r) {
            acceleration += rowAt(forces, triangleOf[r]) * inverse;
        }
        particle.acceleration = acceleration;
    }
}
