// The vector face and vertex normal kernels (surface_kernels.h), written once
// over the lane-width wrapper (simd_lanes.h) and compiled once per instruction
// set, like relax_vector.cpp: VELDRUNE_SURFACE_NAMESPACE names the namespace
// each set's kernels land in.

#include <cstddef>
#include <cstdint>
#include <utility>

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
                        std::size_t count, const std::uint32_t* rowOf, float* faceRows) {
    std::size_t t = 0;
    for (; t + Lanes::kWidth <= count; t += Lanes::kWidth) {
        V p[3][3];
        const std::uint32_t* corners[3] = {corner0 + t, corner1 + t, corner2 + t};
        for (int c = 0; c < 3; ++c) {
            loadXyz(RowsAt<const float>{positionRows, corners[c]}, p[c][0], p[c][1], p[c][2]);
        }
        V nx, ny, nz;
        faceNormal(p, nx, ny, nz);
        storeXyz(RowsAt<float>{faceRows, rowOf + t}, nx, ny, nz);
    }
    return t;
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

std::size_t windForces(const float* faceRows, std::size_t count, const float* wind,
                       float* forceRows) {
    constexpr std::size_t kRowsPerVector = Lanes::kWidth / kRowFloats;
    // The wind once per row: (w0, w1, w2, 0).
    float rowsOfWind[Lanes::kWidth];
    for (std::size_t i = 0; i < static_cast<std::size_t>(Lanes::kWidth); i += kRowFloats) {
        rowsOfWind[i] = wind[0];
        rowsOfWind[i + 1] = wind[1];
        rowsOfWind[i + 2] = wind[2];
        rowsOfWind[i + 3] = 0.0f;
    }
    const V w = Lanes::load(rowsOfWind);
    std::size_t t = 0;
    for (; t + kRowsPerVector <= count; t += kRowsPerVector) {
        const V n = Lanes::load(faceRows + kRowFloats * t);
        // Per row: (n.x * w0, n.y * w1, n.z * w2, 0), each product spread over
        // the row, then summed in dot's order.
        const V m = Lanes::mul(n, w);
        const V s = Lanes::add(Lanes::add(Lanes::shuffle<_MM_SHUFFLE(0, 0, 0, 0)>(m, m),
                                          Lanes::shuffle<_MM_SHUFFLE(1, 1, 1, 1)>(m, m)),
                               Lanes::shuffle<_MM_SHUFFLE(2, 2, 2, 2)>(m, m));
        Lanes::store(forceRows + kRowFloats * t, Lanes::mul(n, s));
    }
    return t;
}

namespace {

// The vectors of a run's particles whose slot count is known when compiled,
// each slot's row held as a pointer, so that a push is one load into its
// product; returns how many particles it did. Same order as addRunPushes'
// loop: slot after slot, each added to the particle's sum.
template <std::size_t... kSlot>
[[gnu::always_inline]] inline std::size_t
addRunVectors(float* own, const float* inverse, const float* forceRows, const std::uint32_t* rows,
              std::size_t length, std::index_sequence<kSlot...>) {
    constexpr std::size_t kRowsPerVector = Lanes::kWidth / kRowFloats;
    const float* const push[] = {forceRows + kRowFloats * rows[kSlot]...};
    std::size_t q = 0;
    for (; q + kRowsPerVector <= length; q += kRowsPerVector) {
        const std::size_t at = kRowFloats * q;
        V a = Lanes::load(own + at);
        const V inv = Lanes::load(inverse + at);
        ((a = Lanes::add(a, Lanes::mul(Lanes::load(push[kSlot] + at), inv))), ...);
        Lanes::store(own + at, a);
    }
    return q;
}

// Slot counts up to this many are unrolled; a grid's particles have at most
// six triangles.
constexpr std::size_t kMostUnrolledSlots = 8;

template <std::size_t... kCount>
std::size_t addRunVectorsOf(std::size_t slots, float* own, const float* inverse,
                            const float* forceRows, const std::uint32_t* rows, std::size_t length,
                            std::index_sequence<kCount...>) {
    std::size_t done = 0;
    ((slots == kCount + 1 ? (done = addRunVectors(own, inverse, forceRows, rows, length,
                                                  std::make_index_sequence<kCount + 1>()),
                             true)
                          : false) ||
     ...);
    return done;
}

} // namespace

void addRunPushes(float* accelerationRows, const float* inverseRows, const float* forceRows,
                  const std::uint32_t* runFirst, const std::uint32_t* runLength,
                  const std::uint32_t* runSlots, const std::uint32_t* runRowStart,
                  const std::uint32_t* runRows, std::size_t runs) {
    constexpr std::size_t kRowsPerVector = Lanes::kWidth / kRowFloats;
    for (std::size_t i = 0; i < runs; ++i) {
        const std::size_t first = runFirst[i];
        const std::size_t length = runLength[i];
        const std::size_t slots = runSlots[i];
        const std::uint32_t* const rows = runRows + runRowStart[i];
        float* const runOwn = accelerationRows + kRowFloats * first;
        const float* const runInverse = inverseRows + kRowFloats * first;
        std::size_t q = addRunVectorsOf(slots, runOwn, runInverse, forceRows, rows, length,
                                        std::make_index_sequence<kMostUnrolledSlots>());
        // A vector of consecutive particles, whose pushes of one slot lie in
        // consecutive rows.
        if (slots > kMostUnrolledSlots) {
            for (; q + kRowsPerVector <= length; q += kRowsPerVector) {
                float* const own = runOwn + kRowFloats * q;
                V a = Lanes::load(own);
                const V inverse = Lanes::load(runInverse + kRowFloats * q);
                for (std::size_t j = 0; j < slots; ++j) {
                    const V push = Lanes::load(forceRows + kRowFloats * (rows[j] + q));
                    a = Lanes::add(a, Lanes::mul(push, inverse));
                }
                Lanes::store(own, a);
            }
        }
        // The rest a particle at a time, a row in a 4-float register.
        for (; q < length; ++q) {
            float* const own = runOwn + kRowFloats * q;
            const __m128 inverse = _mm_loadu_ps(runInverse + kRowFloats * q);
            __m128 a = _mm_loadu_ps(own);
            for (std::size_t j = 0; j < slots; ++j) {
                const __m128 push = _mm_loadu_ps(forceRows + kRowFloats * (rows[j] + q));
                a = _mm_add_ps(a, _mm_mul_ps(push, inverse));
            }
            _mm_storeu_ps(own, a);
        }
    }
}

} // namespace VELDRUNE_SURFACE_NAMESPACE

#pragma GCC diagnostic pop
