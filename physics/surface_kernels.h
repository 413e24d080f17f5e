#pragma once

#include <cstddef>
#include <cstdint>

// Vector kernels of SurfaceNormals, on rows of four floats (x, y, z, unused).
// Each handles whole groups of its width and returns how many items it did; the
// caller finishes the rest one by one. Call only kernels the processor supports.
//
// faceNormals: the unit normal of triangle t, normalized(cross(p1 - p0,
// p2 - p0)) with p0, p1, p2 the position rows named by corner0[t], corner1[t],
// corner2[t], into faceRows[t].
//
// normalizeRows: rows[i] = normalized(rows[i]): r = 1 / sqrt((x * x + y * y) +
// z * z), then (x * r, y * r, z * r); (0, 0, 0) for a zero length.
std::size_t faceNormalsSse2(const float* positionRows, const std::uint32_t* corner0,
                            const std::uint32_t* corner1, const std::uint32_t* corner2,
                            std::size_t count, float* faceRows);
std::size_t faceNormalsAvx2(const float* positionRows, const std::uint32_t* corner0,
                            const std::uint32_t* corner1, const std::uint32_t* corner2,
                            std::size_t count, float* faceRows);
std::size_t faceNormalsAvx512(const float* positionRows, const std::uint32_t* corner0,
                              const std::uint32_t* corner1, const std::uint32_t* corner2,
                              std::size_t count, float* faceRows);

std::size_t normalizeRowsSse2(float* rows, std::size_t count);
std::size_t normalizeRowsAvx2(float* rows, std::size_t count);
std::size_t normalizeRowsAvx512(float* rows, std::size_t count);
