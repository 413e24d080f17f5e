/*
 * Averages face normals with equal weight whatever each triangle's area; a zero-area one still
 * counts in the divisor.
 */
#include "physics/particle.h"

#include "physics/cloth_triangle.h"

Vec3 Particle::averagedNormal() const {
    if (triangles.empty()) {
        return Vec3();
    }
    Vec3 sum;
    for (const ClothTriangle* triangle : triangles) {
        sum += triangle->faceNormal();
    }
    return sum * (1.0f / static_cast<float>(triangles.size()));
}
