#include "physics/surface_normals.h"

#include <cstring>
#include <unordered_map>

#include "physics/surface_kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr std::size_t kRow = SurfaceNormals::kRow;

Vec3 rowAt(const float* rows, std::size_t i) {
    const float* r = rows + kRow * i;
    return Vec3(r[0], r[1], r[2]);
}

void setRow(float* rows, std::size_t i, const Vec3& v) {
    float* r = rows + kRow * i;
    r[0] = v.x;
    r[1] = v.y;
    r[2] = v.z;
}

} // namespace

void SurfaceNormals::build(const std::vector<Particle>& particles,
                           const std::vector<std::unique_ptr<ClothTriangle>>& triangles) {
    const Particle* base = particles.data();
    const std::size_t count = particles.size();
    std::unordered_map<const ClothTriangle*, std::uint32_t> position;
    std::vector<std::vector<std::uint32_t>> pushes(count);
    corner0.clear();
    corner1.clear();
    corner2.clear();
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        const auto index = static_cast<std::uint32_t>(t);
        position.emplace(triangles[t].get(), index);
        std::uint32_t c[3];
        for (int k = 0; k < 3; ++k) {
            c[k] = static_cast<std::uint32_t>(triangles[t]->corners[k] - base);
            pushes[c[k]].push_back(index);
        }
        corner0.push_back(c[0]);
        corner1.push_back(c[1]);
        corner2.push_back(c[2]);
    }
    windStart.assign(1, 0);
    windRing.clear();
    for (const std::vector<std::uint32_t>& list : pushes) {
        windRing.insert(windRing.end(), list.begin(), list.end());
        windStart.push_back(static_cast<std::uint32_t>(windRing.size()));
    }
    ringsComplete = true;
    ringStart.assign(1, 0);
    ring.clear();
    for (const Particle& p : particles) {
        for (const ClothTriangle* triangle : p.triangles) {
            const auto found = position.find(triangle);
            if (found == position.end()) {
                ringsComplete = false;
                continue;
            }
            ring.push_back(found->second);
        }
        ringStart.push_back(static_cast<std::uint32_t>(ring.size()));
    }
    positionRows.assign(kRow * count, 0.0f);
    faceRows.assign(kRow * triangles.size(), 0.0f);
    facesComputed = false;
    vertexRows.assign(kRow * count, 0.0f);
    verticesCurrent = false;
    inverseMass.assign(count, 0.0f);
    windRows.assign(kRow * triangles.size(), 0.0f);
}

const float* SurfaceNormals::currentFaces(const std::vector<Particle>& particles, SimdPath path) {
    bool current = facesComputed;
    float* positions = positionRows.data();
    for (std::size_t i = 0; i < particles.size(); ++i) {
        float* row = positions + kRow * i;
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
    if (simdPathSupported(path)) {
        switch (path) {
        case SimdPath::Scalar:
            break;
        case SimdPath::Sse2:
            done = faceNormalsSse2(positions, corner0.data(), corner1.data(), corner2.data(), count,
                                   faceRows.data());
            break;
        case SimdPath::Avx2:
            done = faceNormalsAvx2(positions, corner0.data(), corner1.data(), corner2.data(), count,
                                   faceRows.data());
            break;
        case SimdPath::Avx512:
            done = faceNormalsAvx512(positions, corner0.data(), corner1.data(), corner2.data(),
                                     count, faceRows.data());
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
    if (!ringsComplete) {
        for (std::size_t p = 0; p < count; ++p) {
            setRow(vertices, p, Vec3::normalized(particles[p].averagedNormal()));
        }
        verticesCurrent = true;
        return;
    }
    // The mean of each particle's face normals, then all of them normalized.
    const float* faces = currentFaces(particles, path);
    for (std::size_t p = 0; p < count; ++p) {
        const std::uint32_t first = ringStart[p];
        const std::uint32_t last = ringStart[p + 1];
        Vec3 sum;
        for (std::uint32_t r = first; r < last; ++r) {
            sum += rowAt(faces, ring[r]);
        }
        // An empty list averages to (0, 0, 0), as averagedNormal returns.
        setRow(vertices, p,
               first == last ? Vec3() : sum * (1.0f / static_cast<float>(last - first)));
    }
    std::size_t done = 0;
    if (simdPathSupported(path)) {
        switch (path) {
        case SimdPath::Scalar:
            break;
        case SimdPath::Sse2:
            done = normalizeRowsSse2(vertices, count);
            break;
        case SimdPath::Avx2:
            done = normalizeRowsAvx2(vertices, count);
            break;
        case SimdPath::Avx512:
            done = normalizeRowsAvx512(vertices, count);
            break;
        }
    }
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
            const float* n = faces + kRow * t;
            const float s = n[0] * wind.x + n[1] * wind.y + n[2] * wind.z;
            _mm_storeu_ps(forces + kRow * t, _mm_mul_ps(_mm_loadu_ps(n), _mm_set1_ps(s)));
        }
        for (std::size_t p = 0; p < particles.size(); ++p) {
            Particle& particle = particles[p];
            const __m128 inverse = _mm_set1_ps(1.0f / particle.mass);
            const Vec3& a = particle.acceleration;
            __m128 acceleration = _mm_setr_ps(a.x, a.y, a.z, 0.0f);
            for (std::uint32_t r = windStart[p]; r < windStart[p + 1]; ++r) {
                const __m128 force = _mm_loadu_ps(forces + kRow * windRing[r]);
                acceleration = _mm_add_ps(acceleration, _mm_mul_ps(force, inverse));
            }
            alignas(16) float sum[kRow];
            _mm_store_ps(sum, acceleration);
            particle.acceleration = Vec3(sum[0], sum[1], sum[2]);
        }
        return;
    }
#endif
    for (std::size_t t = 0; t < triangles; ++t) {
        const Vec3 n = rowAt(faces, t);
        setRow(forces, t, n * Vec3::dot(n, wind));
    }
    for (std::size_t p = 0; p < particles.size(); ++p) {
        Particle& particle = particles[p];
        const float inverse = 1.0f / particle.mass;
        Vec3 acceleration = particle.acceleration;
        for (std::uint32_t r = windStart[p]; r < windStart[p + 1]; ++r) {
            acceleration += rowAt(forces, windRing[r]) * inverse;
        }
        particle.acceleration = acceleration;
    }
}
