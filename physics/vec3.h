#pragma once

#include <cmath>
#include <cstddef>

// Three single-precision floats stored contiguously, so that &v.x can be handed
// to OpenGL's three-float vector calls. All physics arithmetic is float; the
// grouping of every expression below is part of the result's bits.
struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float xIn, float yIn, float zIn) : x(xIn), y(yIn), z(zIn) {}

    Vec3& operator+=(const Vec3& b) {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }

    static float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

    static Vec3 cross(const Vec3& a, const Vec3& b) {
        return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }

    static float length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

    // Division by the length is a reciprocal followed by three products. A zero
    // vector has no direction and yields (0, 0, 0) instead of NaNs; only the
    // exact zero length takes that branch.
    static Vec3 normalized(const Vec3& v) {
        const float len = length(v);
        if (len == 0.0f) {
            return Vec3();
        }
        const float r = 1.0f / len;
        return Vec3(v.x * r, v.y * r, v.z * r);
    }
};

static_assert(sizeof(Vec3) == 3 * sizeof(float) && offsetof(Vec3, y) == sizeof(float) &&
                  offsetof(Vec3, z) == 2 * sizeof(float),
              "Vec3 must be three packed floats");

inline Vec3 operator+(const Vec3& a, const Vec3& b) {
    return Vec3(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline Vec3 operator-(const Vec3& a, const Vec3& b) {
    return Vec3(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline Vec3 operator*(const Vec3& v, float s) {
    return Vec3(v.x * s, v.y * s, v.z * s);
}
inline Vec3 operator-(const Vec3& v) {
    return Vec3(-v.x, -v.y, -v.z);
}
