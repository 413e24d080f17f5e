// The vector face and vertex normal kernels (surface_kernels.h), written once
// over the lane-width wrapper (simd_lanes.h) and compiled once per instruction
// set, like relax_vector.cpp: VELDRUNE_SURFACE_NAMESPACE names the namespace
// each set's kernels land in.

#include <cstddef>
#include <cstdint>

#include "physics/simd_lanes.h"
#include "physics/surface_kernels.h"

#ifndef VELDRUNE_SURFACE_NAMESPACE
#error "VELDRUNE_SURFACE_NAMESPACE names the namespace of this instruction set's kernels"
#endif

// The false positives simd_lanes.h describes, raised where its members inline.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

namespace VELDRUNE_SURFACE_NAMESPACE {
namespace {

// Floats per row (vec3_rows.h).
constexpr std::size_t kRowFloats = 4;

// Row indices 0..15, for kernels whose rows are consecutive.
constexpr std::uint32_t kConsecutive[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// The rows an index array names: lane i's row is row index[i] of `rows`.
template <class Float> struct RowsAt {
    Float* rows;
    const std::uint32_t* index;
    Float* operator()(int lane) const { return rows + kRowFloats * index[lane]; }
};

// The helpers here are always inlined, for the reason simd_lanes.h gives.

// normalized(x, y, z) in place, lane by lane.
[[gnu::always_inline]] inline void normalize(V& x, V& y, V& z) {
    const V l = length(x, y, z);
    const V r = Lanes::div(Lanes::set1(1.0f), l);
    // (0, 0, 0) where the length is exactly zero.
    const Lanes::Mask nonZero = Lanes::nonZero(l);
    x = Lanes::keep(nonZero, Lanes::mul(x, r));
    y = Lanes::keep(nonZero, Lanes::mul(y, r));
    z = Lanes::keep(nonZero, Lanes::mul(z, r));
}

// normalized(cross(p1 - p0, p2 - p0)), with p[corner][axis].
[[gnu::always_inline]] inline void faceNormal(const V (&p)[3][3], V& nx, V& ny, V& nz) {
    const V ax = Lanes::sub(p[1][0], p[0][0]);
    const V ay = Lanes::sub(p[1][1], p[0][1]);
    const V az = Lanes::sub(p[1][2], p[0][2]);
    const V bx = Lanes::sub(p[2][0], p[0][0]);
    const V by = Lanes::sub(p[2][1], p[0][1]);
    const V bz = Lanes::sub(p[2][2], p[0][2]);
    nx = Lanes::sub(Lanes::mul(ay, bz), Lanes::mul(az, by));
    ny = Lanes::sub(Lanes::mul(az, bx), Lanes::mul(ax, bz));
    nz = Lanes::sub(Lanes::mul(ax, by), Lanes::mul(ay, bx));
    normalize(nx, ny, nz);
}

} // namespace

std::size_t faceNormals(const float* positionRows, const std::uint32_t* corner0,
                        const std::uint32_t* corner1, const std::uint32_t* corner2,
                        std::size_t count, float* faceAxes, std::size_t stride) {
    std::size_t s = 0;
    for (; s + Lanes::kWidth <= count; s += Lanes::kWidth) {
        V p[3][3];
        const std::uint32_t* corners[3] = {corner0 + s, corner1 + s, corner2 + s};
        for (int c = 0; c < 3; ++c) {
            loadXyz(RowsAt<const float>{positionRows, corners[c]}, p[c][0], p[c][1], p[c][2]);
        }
        V nx, ny, nz;
        faceNormal(p, nx, ny, nz);
        Lanes::store(faceAxes + s, nx);
        Lanes::store(faceAxes + stride + s, ny);
        Lanes::store(faceAxes + 2 * stride + s, nz);
    }
    return s;
}

std::size_t normalizeRows(float* rows, std::size_t count) {
    std::size_t i = 0;
    for (; i + Lanes::kWidth <= count; i += Lanes::kWidth) {
        float* group = rows + kRowFloats * i;
        V x, y, z;
        loadXyz(RowsAt<const float>{group, kConsecutive}, x, y, z);
        normalize(x, y, z);
        storeXyz(RowsAt<float>{group, kConsecutive}, x, y, z);
    }
    return i;
}

std::size_t windForces(const float* faceAxes, std::size_t count, std::size_t stride,
                       const float* wind, const float* scale, const std::uint32_t* realLanes,
                       float* forceAxes) {
    const V w0 = Lanes::set1(wind[0]);
    const V w1 = Lanes::set1(wind[1]);
    const V w2 = Lanes::set1(wind[2]);
    // -0 + f is f, bit for bit, whatever f is.
    const V negativeZero = Lanes::set1(-0.0f);
    std::size_t s = 0;
    const auto forces = [&](auto finish) {
        for (; s + Lanes::kWidth <= count; s += Lanes::kWidth) {
            const V n[3] = {Lanes::load(faceAxes + s), Lanes::load(faceAxes + stride + s),
                            Lanes::load(faceAxes + 2 * stride + s)};
            // dot(n, w) in Vec3::dot's order.
            const V along = Lanes::add(Lanes::add(Lanes::mul(n[0], w0), Lanes::mul(n[1], w1)),
                                       Lanes::mul(n[2], w2));
            for (int axis = 0; axis < 3; ++axis) {
                Lanes::store(forceAxes + axis * stride + s,
                             finish(Lanes::mul(n[axis], along), s / Lanes::kWidth));
            }
        }
    };
    if (scale == nullptr) {
        forces([](V f, std::size_t) { return f; });
    } else if (realLanes == nullptr) {
        const V by = Lanes::set1(*scale);
        forces([by](V f, std::size_t) { return Lanes::mul(f, by); });
    } else {
        const V by = Lanes::set1(*scale);
        forces([&](V f, std::size_t group) {
            return Lanes::addWhere(Lanes::lanes(realLanes[group]), negativeZero, Lanes::mul(f, by));
        });
    }
    return s;
}

namespace {

// addPushes' loop, with push(force, p) giving what a force adds to the group
// of particles from p on and add(sum, added, group, k) the sum after push k.
// An axis at a time, so that each push's forces are one pointer.
template <class Push, class Add>
[[gnu::always_inline]] inline void addPushesBy(float* accelerationAxes, std::size_t particleStride,
                                               const float* forceAxes, std::size_t forceStride,
                                               const std::uint32_t* slotOffset, std::size_t groups,
                                               Push push, Add add) {
    for (int axis = 0; axis < 3; ++axis) {
        float* const a = accelerationAxes + axis * particleStride;
        const float* force[kSurfacePushes];
        for (int k = 0; k < kSurfacePushes; ++k) {
            force[k] = forceAxes + axis * forceStride + slotOffset[k];
        }
        for (std::size_t g = 0; g < groups; ++g) {
            const std::size_t p = g * Lanes::kWidth;
            V sum = Lanes::load(a + p);
#pragma GCC unroll 8
            for (int k = 0; k < kSurfacePushes; ++k) {
                sum = add(sum, push(Lanes::load(force[k] + p), p), g, k);
            }
            Lanes::store(a + p, sum);
        }
    }
}

} // namespace

void addPushes(float* accelerationAxes, const float* inverses, std::size_t particleStride,
               const float* forceAxes, std::size_t forceStride, const std::uint32_t* slotOffset,
               const std::uint32_t* laneBits, std::size_t groups) {
    const auto scaled = [inverses](V force, std::size_t p) {
        return Lanes::mul(force, Lanes::load(inverses + p));
    };
    const auto asItIs = [](V force, std::size_t) { return force; };
    // Lanes without the push keep their sum's bits exactly.
    const auto masked = [laneBits](V sum, V added, std::size_t g, int k) {
        return Lanes::addWhere(Lanes::lanes(laneBits[g * kSurfacePushes + k]), sum, added);
    };
    if (laneBits == nullptr) {
        addPushesBy(accelerationAxes, particleStride, forceAxes, forceStride, slotOffset, groups,
                    asItIs,
                    [](V sum, V added, std::size_t, int) { return Lanes::add(sum, added); });
    } else if (inverses == nullptr) {
        addPushesBy(accelerationAxes, particleStride, forceAxes, forceStride, slotOffset, groups,
                    asItIs, masked);
    } else {
        addPushesBy(accelerationAxes, particleStride, forceAxes, forceStride, slotOffset, groups,
                    scaled, masked);
    }
}

void addUniform(float* accelerationAxes, const float* inverses, std::size_t count,
                const float* force) {
    for (int axis = 0; axis < 3; ++axis) {
        float* const a = accelerationAxes + axis * count;
        const V f = Lanes::set1(force[axis]);
        for (std::size_t p = 0; p + Lanes::kWidth <= count; p += Lanes::kWidth) {
            Lanes::store(a + p,
                         Lanes::add(Lanes::load(a + p), Lanes::mul(f, Lanes::load(inverses + p))));
        }
    }
}

} // namespace VELDRUNE_SURFACE_NAMESPACE

#pragma GCC diagnostic pop
