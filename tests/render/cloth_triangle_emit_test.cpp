#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

#include "gl_test_support.h"
#include "physics/cloth_triangle.h"
#include "physics/particle.h"

namespace {

constexpr int kViewport = 64;
// Default material under the default light-model ambient: 0.2 * 0.2.
constexpr double kAmbient = 0.04;
// Default material diffuse reflectance.
constexpr double kDiffuse = 0.8;

struct Expected {
    double x, y, z;
};

// Red channel of a vertex lit by one white light along +z: depends on the
// z component of the unit vertex normal only.
double litRed(const Expected& normal) {
    const double len = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    return kAmbient + kDiffuse * (normal.z / len);
}

// Two triangles folded along their shared edge p1-p2, so that the shared
// corners' averaged normals are neither face normal nor of unit length.
TEST(ClothTriangleEmit, SendsTexCoordUnitAveragedNormalAndVertexPerCorner) {
    makeTestContextCurrent(kViewport, kViewport);
    glViewport(0, 0, kViewport, kViewport);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_NORMALIZE);
    glDisable(GL_COLOR_MATERIAL);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat alongZ[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, alongZ);

    std::vector<Particle> p = {Particle(Vec3(0.0f, 0.0f, 0.0f)), Particle(Vec3(0.5f, 0.0f, 0.0f)),
                               Particle(Vec3(0.0f, 0.5f, 0.0f)), Particle(Vec3(0.5f, 0.5f, 0.3f))};
    ClothTriangle first(&p[0], &p[1], &p[2], 0, 0, 2, 2, false);
    ClothTriangle second(&p[1], &p[3], &p[2], 0, 0, 2, 2, true);
    for (ClothTriangle* t : {&first, &second}) {
        for (Particle* corner : t->corners) {
            corner->addTriangle(t);
        }
    }

    // Face normals, both towards +z: the first is flat, the second along
    // cross(p3 - p1, p2 - p1) = (-0.15, -0.15, 0.25).
    const Expected n1 = {0.0, 0.0, 1.0};
    const Expected n2 = {-0.15, -0.15, 0.25};
    const double len2 = std::sqrt(n2.x * n2.x + n2.y * n2.y + n2.z * n2.z);
    const Expected shared = {(n1.x + n2.x / len2) / 2, (n1.y + n2.y / len2) / 2,
                             (n1.z + n2.z / len2) / 2};

    GLfloat buffer[2 * (2 + 3 * 11)];
    glFeedbackBuffer(static_cast<GLsizei>(std::size(buffer)), GL_3D_COLOR_TEXTURE, buffer);
    glRenderMode(GL_FEEDBACK);
    glBegin(GL_TRIANGLES);
    first.emit();
    second.emit();
    glEnd();
    ASSERT_EQ(glRenderMode(GL_RENDER), 2 * (2 + 3 * 11));

    struct Vertex {
        const Particle* particle;
        const float* texCoord;
        double red;
    };
    const Vertex vertices[6] = {
        {&p[0], first.texCoords[0], litRed(n1)},     {&p[1], first.texCoords[1], litRed(shared)},
        {&p[2], first.texCoords[2], litRed(shared)}, {&p[1], second.texCoords[0], litRed(shared)},
        {&p[3], second.texCoords[1], litRed(n2)},    {&p[2], second.texCoords[2], litRed(shared)},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const GLfloat* v = buffer + (i / 3) * 35 + 2 + (i % 3) * 11;
        const Vec3& pos = vertices[i].particle->position;
        EXPECT_FLOAT_EQ(v[0], (pos.x + 1.0f) * kViewport / 2);
        EXPECT_FLOAT_EQ(v[1], (pos.y + 1.0f) * kViewport / 2);
        EXPECT_NEAR(v[2], (pos.z + 1.0) / 2, 1e-6);
        EXPECT_NEAR(v[3], vertices[i].red, 1e-4);
        EXPECT_EQ(v[7], vertices[i].texCoord[0]);
        EXPECT_EQ(v[8], vertices[i].texCoord[1]);
    }
    glDisable(GL_LIGHTING);
}

} // namespace
