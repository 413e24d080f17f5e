#include "physics/surface_normals.h"

#include <cstring>
#include <unordered_map>

void SurfaceNormals::build(const std::vector<Particle>& particles,
                           const std::vector<std::unique_ptr<ClothTriangle>>& triangles) {
    const Particle* base = particles.data();
    std::unordered_map<const ClothTriangle*, std::uint32_t> position;
    corners.clear();
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        position.emplace(triangles[t].get(), static_cast<std::uint32_t>(t));
        for (const Particle* corner : triangles[t]->corners) {
            corners.push_back(static_cast<std::uint32_t>(corner - base));
        }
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
    faces.assign(triangles.size(), Vec3());
    facePositions.assign(particles.size(), Vec3());
    facesComputed = false;
    vertices.assign(particles.size(), Vec3());
    verticesCurrent = false;
    inverseMass.assign(particles.size(), 0.0f);
}

namespace {

bool sameBits(const Vec3& a, const Vec3& b) {
    return std::memcmp(&a, &b, sizeof(Vec3)) == 0;
}

// Same operations as ClothTriangle::faceNormal.
Vec3 faceNormalOf(const Vec3& p0, const Vec3& p1, const Vec3& p2) {
    return Vec3::normalized(Vec3::cross(p1 - p0, p2 - p0));
}

} // namespace

const std::vector<Vec3>& SurfaceNormals::currentFaces(const std::vector<Particle>& particles,
                                                      SimdPath) {
    bool current = facesComputed;
    for (std::size_t i = 0; i < particles.size(); ++i) {
        if (!sameBits(particles[i].position, facePositions[i])) {
            current = false;
            facePositions[i] = particles[i].position;
        }
    }
    if (current) {
        return faces;
    }
    const Vec3* pos = facePositions.data();
    for (std::size_t t = 0; t < faces.size(); ++t) {
        const std::uint32_t* c = &corners[3 * t];
        faces[t] = faceNormalOf(pos[c[0]], pos[c[1]], pos[c[2]]);
    }
    facesComputed = true;
    return faces;
}

const Vec3& SurfaceNormals::vertexNormal(const std::vector<Particle>& particles, std::size_t index,
                                         SimdPath path) {
    if (verticesCurrent) {
        return vertices[index];
    }
    if (!ringsComplete) {
        for (std::size_t p = 0; p < particles.size(); ++p) {
            vertices[p] = Vec3::normalized(particles[p].averagedNormal());
        }
    } else {
        const std::vector<Vec3>& face = currentFaces(particles, path);
        for (std::size_t p = 0; p < particles.size(); ++p) {
            const std::uint32_t first = ringStart[p];
            const std::uint32_t last = ringStart[p + 1];
            if (first == last) {
                vertices[p] = Vec3();
                continue;
            }
            Vec3 sum;
            for (std::uint32_t r = first; r < last; ++r) {
                sum += face[ring[r]];
            }
            vertices[p] = Vec3::normalized(sum * (1.0f / static_cast<float>(last - first)));
        }
    }
    verticesCurrent = true;
    return vertices[index];
}
