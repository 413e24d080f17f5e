#include "physics/cloth_triangle.h"

#include <cassert>

#include "physics/cloth.h"

ClothTriangle::ClothTriangle(Particle* a, Particle* b, Particle* c, int column, int row,
                             int columns, int rows, bool secondHalf)
    : corners{a, b, c} {
    // A grid corner (c', r') maps to u = c' / columns, v = 1 - r' / rows: row 0,
    // the pinned edge, is the top of the image.
    const float u0 = static_cast<float>(column) / static_cast<float>(columns);
    const float u1 = static_cast<float>(column + 1) / static_cast<float>(columns);
    const float v0 = 1.0f - static_cast<float>(row) / static_cast<float>(rows);
    const float v1 = 1.0f - static_cast<float>(row + 1) / static_cast<float>(rows);
    if (secondHalf) {
        texCoords[0][0] = u1;
        texCoords[0][1] = v1;
        texCoords[1][0] = u1;
        texCoords[1][1] = v0;
    } else {
        texCoords[0][0] = u1;
        texCoords[0][1] = v0;
        texCoords[1][0] = u0;
        texCoords[1][1] = v0;
    }
    texCoords[2][0] = u0;
    texCoords[2][1] = v1;
}

Vec3 ClothTriangle::faceNormal() const {
    const Vec3& p0 = corners[0]->position;
    const Vec3& p1 = corners[1]->position;
    const Vec3& p2 = corners[2]->position;
    return Vec3::normalized(Vec3::cross(p1 - p0, p2 - p0));
}

// The force is n * dot(n, wind): the same for either winding, not scaled by the
// area, zero for a wind in the face's plane. A zero-area triangle has n = 0 and
// so pushes with exactly zero.
void ClothTriangle::applyWind(const Vec3& wind) const {
    const Vec3 n = faceNormal();
    const Vec3 force = n * Vec3::dot(n, wind);
    corners[0]->applyForce(force);
    corners[1]->applyForce(force);
    corners[2]->applyForce(force);
}

void ClothTriangle::emit(const Cloth& cloth, ClothVertexBatch& batch) const {
    for (int k = 0; k < 3; ++k) {
        const Particle& corner = *corners[k];
        assert(cloth.ownsParticle(corner));
        const std::size_t i = cloth.indexOf(corner);
        assert(i < batch.vertices.size());
        const Vec3 normal = cloth.vertexNormalAt(i);
        batch.vertices[i] = ClothVertex{{texCoords[k][0], texCoords[k][1]},
                                        {normal.x, normal.y, normal.z},
                                        {corner.position.x, corner.position.y, corner.position.z}};
        batch.indices.push_back(static_cast<std::uint32_t>(i));
    }
}
