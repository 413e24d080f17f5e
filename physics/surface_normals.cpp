#include "physics/surface_normals.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "physics/surface_kernels.h"

namespace {

// Where each of a grid particle's pushes lies from the particle, in slots,
// for C columns: the cells (i - 1, j - 1) second half, (i - 1, j) first and
// second, (i, j - 1) first and second, (i, j) first (see
// SurfaceNormals::slotOffset).
void gridSlotOffsets(std::size_t columns, std::size_t second,
                     std::uint32_t (&offset)[SurfaceNormals::kSlots]) {
    const std::size_t first = columns + 1;
    const std::size_t at[SurfaceNormals::kSlots] = {
        second - 1 - columns, first - 1, second - 1, first - columns, second - columns, first};
    for (int k = 0; k < SurfaceNormals::kSlots; ++k) {
        offset[k] = static_cast<std::uint32_t>(at[k]);
    }
}

// The kernel of each path and width, for the wind's pushes.
int widthIndexOf(SimdPath path) {
    switch (path) {
    case SimdPath::Avx2:
        return 1;
    case SimdPath::Avx512:
        return 2;
    default:
        return 0;
    }
}

} // namespace

void SurfaceNormals::build(const std::vector<Particle>& particles,
                           const std::vector<std::unique_ptr<ClothTriangle>>& triangles,
                           int columns, int rows) {
    const Particle* base = particles.data();
    const std::size_t count = particles.size();
    const std::size_t triangleCount = triangles.size();
    lanes = (count + kLanePadding - 1) / kLanePadding * kLanePadding;
    const auto cellColumns = static_cast<std::size_t>(std::max(columns - 1, 0));
    const auto cellRows = static_cast<std::size_t>(std::max(rows - 1, 0));
    const std::size_t cells = cellColumns * cellRows;
    const auto gridColumns = static_cast<std::size_t>(std::max(columns, 0));
    const bool grid = triangleCount == 2 * cells && cells > 0 &&
                      count == gridColumns * static_cast<std::size_t>(rows);
    // The first slot of each half: the second lies far enough on that the
    // anchors of no two cells, nor of a cell and a lane's missing push, meet.
    const std::size_t firstHalf = gridColumns + 1;
    const std::size_t secondHalf = firstHalf + count + gridColumns + 1;
    gridSlotOffsets(gridColumns, secondHalf, slotOffset);
    // Slots every grid particle's pushes, and the pushes any particle's group
    // of lanes reads, fall within; a mesh that is no grid keeps its triangles'
    // order.
    slotCount = std::max(triangleCount, lanes + secondHalf);

    // Triangle t = 2 * (column * (rows - 1) + row) + half of the cloth's cells.
    std::vector<std::uint32_t> slotOfTriangle(triangleCount);
    for (std::size_t t = 0; t < triangleCount; ++t) {
        const std::size_t cell = t / 2;
        slotOfTriangle[t] =
            static_cast<std::uint32_t>(grid ? (t % 2 == 0 ? firstHalf : secondHalf) +
                                                  cell / cellRows + (cell % cellRows) * gridColumns
                                            : t);
    }
    slotHasTriangle.assign(slotCount, 0);
    for (const std::uint32_t slot : slotOfTriangle) {
        slotHasTriangle[slot] = 1;
    }
    corner0.assign(slotCount, 0);
    corner1.assign(slotCount, 0);
    corner2.assign(slotCount, 0);
    // Each particle's triangles in creation order, corner by corner: the order
    // the cloth registered them in the particle's own list.
    std::vector<std::vector<std::uint32_t>> perParticle(count);
    for (std::size_t t = 0; t < triangleCount; ++t) {
        std::uint32_t c[3];
        for (int k = 0; k < 3; ++k) {
            c[k] = static_cast<std::uint32_t>(triangles[t]->corners[k] - base);
            perParticle[c[k]].push_back(static_cast<std::uint32_t>(t));
        }
        const std::uint32_t slot = slotOfTriangle[t];
        corner0[slot] = c[0];
        corner1[slot] = c[1];
        corner2[slot] = c[2];
    }
    triangleStart.assign(1, 0);
    triangleOf.clear();
    for (const std::vector<std::uint32_t>& list : perParticle) {
        triangleOf.insert(triangleOf.end(), list.begin(), list.end());
        triangleStart.push_back(static_cast<std::uint32_t>(triangleOf.size()));
    }
    pushSlotOf.resize(triangleOf.size());
    for (std::size_t r = 0; r < triangleOf.size(); ++r) {
        pushSlotOf[r] = slotOfTriangle[triangleOf[r]];
    }

    // A particle's pushes go by offsets when its list, in order, lies at
    // increasing offsets; a slot read for no push is never added.
    pushBits.assign(lanes, 0);
    looseParticles.clear();
    for (std::size_t p = 0; p < count; ++p) {
        std::uint8_t bits = 0;
        int k = 0;
        bool fits = grid;
        for (std::uint32_t r = triangleStart[p]; fits && r < triangleStart[p + 1]; ++r) {
            while (k < kSlots && p + slotOffset[k] != pushSlotOf[r]) {
                ++k;
            }
            fits = k < kSlots;
            if (fits) {
                bits = static_cast<std::uint8_t>(bits | (1u << k));
                ++k;
            }
        }
        if (fits) {
            pushBits[p] = bits;
        } else {
            looseParticles.push_back(static_cast<std::uint32_t>(p));
        }
    }
    padsAddNothing = grid && looseParticles.empty();
    for (std::size_t p = 0; p < lanes; ++p) {
        for (int k = 0; k < kSlots; ++k) {
            if (((pushBits[p] >> k) & 1u) == 0 && slotHasTriangle[p + slotOffset[k]] != 0) {
                padsAddNothing = false;
            }
        }
    }
    for (std::size_t w = 0; w < std::size(kKernelWidths); ++w) {
        const auto width = static_cast<std::size_t>(kKernelWidths[w]);
        realLaneBits[w].assign(slotCount / width, 0);
        for (std::size_t slot = 0; slot < slotCount / width * width; ++slot) {
            if (slotHasTriangle[slot] != 0) {
                realLaneBits[w][slot / width] |= 1u << (slot % width);
            }
        }
        laneBits[w].assign(lanes / width * kSlots, 0);
        for (std::size_t p = 0; p < lanes; ++p) {
            for (int k = 0; k < kSlots; ++k) {
                if ((pushBits[p] >> k) & 1u) {
                    laneBits[w][p / width * kSlots + static_cast<std::size_t>(k)] |= 1u
                                                                                     << (p % width);
                }
            }
        }
    }

    positionRows.assign(kRowFloats * count, 0.0f);
    faceAxes.assign(3 * slotCount, 0.0f);
    facesComputed = false;
    vertexRows.assign(kRowFloats * count, 0.0f);
    verticesCurrent = false;
    accelerationAxes.assign(3 * lanes, 0.0f);
    inverses.assign(lanes, 0.0f);
    windAxes.assign(3 * slotCount, 0.0f);
}

const float* SurfaceNormals::currentFaces(const std::vector<Particle>& particles, SimdPath path) {
    if (facesComputed) {
        return faceAxes.data();
    }
    float* positions = positionRows.data();
    for (std::size_t i = 0; i < particles.size(); ++i) {
        setRow(positions, i, particles[i].position);
    }
    float* faces = faceAxes.data();
    std::size_t done = 0;
    if (simdPathSupported(path)) {
        switch (path) {
#if defined(__x86_64__)
        case SimdPath::Sse2:
            done = surface_sse2::faceNormals(positions, corner0.data(), corner1.data(),
                                             corner2.data(), slotCount, faces, slotCount);
            break;
        case SimdPath::Avx2:
            done = surface_avx2::faceNormals(positions, corner0.data(), corner1.data(),
                                             corner2.data(), slotCount, faces, slotCount);
            break;
        case SimdPath::Avx512:
            done = surface_avx512::faceNormals(positions, corner0.data(), corner1.data(),
                                               corner2.data(), slotCount, faces, slotCount);
            break;
#endif
        default:
            break;
        }
    }
    // The rest as ClothTriangle::faceNormal computes it.
    for (std::size_t s = done; s < slotCount; ++s) {
        const Vec3 p0 = rowAt(positions, corner0[s]);
        const Vec3 p1 = rowAt(positions, corner1[s]);
        const Vec3 p2 = rowAt(positions, corner2[s]);
        const Vec3 n = Vec3::normalized(Vec3::cross(p1 - p0, p2 - p0));
        faces[s] = n.x;
        faces[slotCount + s] = n.y;
        faces[2 * slotCount + s] = n.z;
    }
    facesComputed = true;
    return faces;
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
            const std::uint32_t s = pushSlotOf[r];
            sum += Vec3(faces[s], faces[slotCount + s], faces[2 * slotCount + s]);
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

// Each particle's acceleration and 1 / mass are read once for the whole list
// and written back at its end; in between every force adds to each particle's
// sum in the plain order: a wind's pushes in the order of the particle's own
// triangle list (the order the plain loop over triangles and corners delivers
// them), after the forces on all triangles are known. Every operation is the
// plain one on one axis of one particle, so the order of the particles and of
// the axes is free: the vector kernels take a group of consecutive particles
// at a time, and the loose particles follow each wind one by one.
void SurfaceNormals::applyForces(std::vector<Particle>& particles,
                                 std::span<const FrameForce> forces, SimdPath path) {
    if (forces.empty()) {
        return;
    }
    const std::size_t count = particles.size();
    assert(count <= lanes);
    float* const ax = accelerationAxes.data();
    float* const ay = ax + lanes;
    float* const az = ay + lanes;
    float* const inverse = inverses.data();
    // Lanes past the particles take pushes nobody reads; they start from zero
    // each time, so that nothing piles up in them.
    std::fill(inverse + count, inverse + lanes, 0.0f);
    for (float* axis : {ax, ay, az}) {
        std::fill(axis + count, axis + lanes, 0.0f);
    }
    for (std::size_t p = 0; p < count; ++p) {
        inverse[p] = 1.0f / particles[p].mass;
        ax[p] = particles[p].acceleration.x;
        ay[p] = particles[p].acceleration.y;
        az[p] = particles[p].acceleration.z;
    }
    // With one mass for all, force * (1 / mass) is the same product for each
    // corner of a triangle: it is taken once, with the force.
    bool oneMass = true;
    for (std::size_t p = 1; p < count && oneMass; ++p) {
        oneMass = std::memcmp(&inverse[p], &inverse[0], sizeof(float)) == 0;
    }
    const float* const scale = oneMass && count > 0 ? &inverse[0] : nullptr;
    const float* const pushInverses = scale == nullptr ? inverse : nullptr;
    // Then, on a grid, the slots of no triangle hold -0, and every lane adds
    // every push: a push its particle lacks reads -0 and adds nothing.
    const bool unmasked = scale != nullptr && padsAddNothing;
    const SimdPath kernels = simdPathSupported(path) ? path : SimdPath::Scalar;
    const std::size_t widthIndex = widthIndexOf(kernels);
    const std::size_t groups = lanes / static_cast<std::size_t>(kKernelWidths[widthIndex]);
    const std::uint32_t* const bits = unmasked ? nullptr : laneBits[widthIndex].data();
    const std::uint32_t* const realLanes = unmasked ? realLaneBits[widthIndex].data() : nullptr;
    float* const fx = windAxes.data();
    float* const fy = fx + slotCount;
    float* const fz = fy + slotCount;
    // Particle p's pushes of the wind in fx, fy, fz, by its own list.
    const auto addByList = [&](std::size_t p) {
        float x = ax[p];
        float y = ay[p];
        float z = az[p];
        for (std::uint32_t r = triangleStart[p]; r < triangleStart[p + 1]; ++r) {
            const std::uint32_t s = pushSlotOf[r];
            if (scale == nullptr) {
                x += fx[s] * inverse[p];
                y += fy[s] * inverse[p];
                z += fz[s] * inverse[p];
            } else {
                x += fx[s];
                y += fy[s];
                z += fz[s];
            }
        }
        ax[p] = x;
        ay[p] = y;
        az[p] = z;
    };
    for (const FrameForce& f : forces) {
        if (!f.wind) {
            switch (kernels) {
#if defined(__x86_64__)
            case SimdPath::Sse2:
                surface_sse2::addUniform(ax, inverse, lanes, &f.force.x);
                continue;
            case SimdPath::Avx2:
                surface_avx2::addUniform(ax, inverse, lanes, &f.force.x);
                continue;
            case SimdPath::Avx512:
                surface_avx512::addUniform(ax, inverse, lanes, &f.force.x);
                continue;
#endif
            default:
                break;
            }
            for (std::size_t p = 0; p < count; ++p) {
                ax[p] += f.force.x * inverse[p];
                ay[p] += f.force.y * inverse[p];
                az[p] += f.force.z * inverse[p];
            }
            continue;
        }
        const float* const faces = currentFaces(particles, path);
        const float* const nx = faces;
        const float* const ny = faces + slotCount;
        const float* const nz = ny + slotCount;
        std::size_t done = 0;
        switch (kernels) {
#if defined(__x86_64__)
        case SimdPath::Sse2:
            done = surface_sse2::windForces(faces, slotCount, slotCount, &f.force.x, scale,
                                            realLanes, fx);
            break;
        case SimdPath::Avx2:
            done = surface_avx2::windForces(faces, slotCount, slotCount, &f.force.x, scale,
                                            realLanes, fx);
            break;
        case SimdPath::Avx512:
            done = surface_avx512::windForces(faces, slotCount, slotCount, &f.force.x, scale,
                                              realLanes, fx);
            break;
#endif
        default:
            break;
        }
        // The rest of the forces as ClothTriangle::applyWind computes them.
        for (std::size_t s = done; s < slotCount; ++s) {
            const Vec3 n(nx[s], ny[s], nz[s]);
            const Vec3 force = n * Vec3::dot(n, f.force);
            const bool pad = unmasked && slotHasTriangle[s] == 0;
            fx[s] = pad ? -0.0f : scale == nullptr ? force.x : force.x * *scale;
            fy[s] = pad ? -0.0f : scale == nullptr ? force.y : force.y * *scale;
            fz[s] = pad ? -0.0f : scale == nullptr ? force.z : force.z * *scale;
        }
        switch (kernels) {
#if defined(__x86_64__)
        case SimdPath::Sse2:
            surface_sse2::addPushes(ax, pushInverses, lanes, fx, slotCount, slotOffset, bits,
                                    groups);
            break;
        case SimdPath::Avx2:
            surface_avx2::addPushes(ax, pushInverses, lanes, fx, slotCount, slotOffset, bits,
                                    groups);
            break;
        case SimdPath::Avx512:
            surface_avx512::addPushes(ax, pushInverses, lanes, fx, slotCount, slotOffset, bits,
                                      groups);
            break;
#endif
        default:
            // The scalar path takes every particle by its own list.
            for (std::size_t p = 0; p < count; ++p) {
                addByList(p);
            }
            continue;
        }
        for (const std::uint32_t p : looseParticles) {
            addByList(p);
        }
    }
    for (std::size_t p = 0; p < count; ++p) {
        particles[p].acceleration = Vec3(ax[p], ay[p], az[p]);
    }
}
