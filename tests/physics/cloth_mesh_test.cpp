/*
 * Pins the layout of a cloth of 25 by 25 particles, where the particle in column c and row r has
 * index c + r * 25. The fixture builds a new cloth for each of its tests, so stepping it or
 * changing its masses in one does not affect another. Links and triangles refer to particles by
 * pointer, and the fixture's helpers turn those into indices that can be compared with tables. The
 * tables fix the order of links, triangles and corners as well as their content. Other tests step
 * the cloth and check what hangs, and what is emitted for drawing.
 */
#include <cmath>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "physics/cloth.h"
#include "physics/frame_step.h"
#include "tests/physics/expect_vec.h"
#include "tests/physics/scenario.h"

namespace {

class DefaultCloth : public ::testing::Test {
  protected:
    // Size along x, size along z, and damping. Neighbours are 14 / 25 = 0.56 apart in x and 10 /
    // 25 = 0.4 in z.
    Cloth cloth{14.0f, 10.0f, 0.01f};

    // Valid only for pointers into this cloth's own particles vector; subtracting any other
    // pointer is undefined.
    int indexOf(const Particle* p) const { return static_cast<int>(p - cloth.particles.data()); }

    std::pair<int, int> constraintAt(size_t i) const {
        const DistanceConstraint& c = cloth.constraints.at(i);
        return {indexOf(c.particleA), indexOf(c.particleB)};
    }

    // Keeps the corners in stored order, so a triangle with the same corners in another order does
    // not compare equal.
    std::vector<int> cornersOf(size_t i) const {
        const ClothTriangle& t = *cloth.triangles.at(i);
        return {indexOf(t.corners[0]), indexOf(t.corners[1]), indexOf(t.corners[2])};
    }
};

// Left to gravity, the cloth hangs from the two ends of row 0: those stay
// where they were built, every other particle falls.
TEST_F(DefaultCloth, HangsFromTheEndsOfItsFirstRow) {
    // Copies, not references, because the steps below may write to the particles.
    const Vec3 pinnedAt[2] = {cloth.particles[0].position, cloth.particles[24].position};
    // The ball is 100 up while the cloth falls away from it, so only gravity and the links shape
    // the result.
    const Ball farAway{1.0f, Vec3(0.0f, 100.0f, 0.0f)};
    for (int frame = 0; frame < 50; ++frame) {
        stepCloth(cloth, farAway, {});
    }
    for (int i = 0; i < 625; ++i) {
        SCOPED_TRACE(i);
        const Vec3& p = cloth.particles[static_cast<size_t>(i)].position;
        if (i == 0 || i == 24) {
            expectVec(p, pinnedAt[i == 0 ? 0 : 1]);
        } else {
            EXPECT_LT(p.y, 0.0f);
        }
    }
}

// The spacing is size / 25 although there are only 24 gaps, so the last column is at 24 * 0.56 =
// 13.44 and not at 14.
TEST_F(DefaultCloth, GridPositions) {
    struct Case {
        int index;
        Vec3 position;
    };
    const Case cases[] = {
        {0, Vec3(0.0f, 0.0f, 0.0f)},   {1, Vec3(0.56f, 0.0f, 0.0f)},
        {25, Vec3(0.0f, 0.0f, 0.4f)},  {24, Vec3(13.44f, 0.0f, 0.0f)},
        {600, Vec3(0.0f, 0.0f, 9.6f)}, {624, Vec3(13.44f, 0.0f, 9.6f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const Vec3& p = cloth.particles[static_cast<size_t>(c.index)].position;
        EXPECT_FLOAT_EQ(p.x, c.position.x);
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_FLOAT_EQ(p.z, c.position.z);
    }
    // Quotient first, then the product.
    EXPECT_EQ(cloth.particles[624].position.x, (24.0f / 25.0f) * 14.0f);
    EXPECT_EQ(cloth.particles[624].position.z, (24.0f / 25.0f) * 10.0f);
}

// Each particle links to its right, lower and lower right neighbours, and then its right neighbour
// links to its lower one. Particles are visited down a column first: after 0 comes 25, not 1.
// Links that would leave the grid are dropped, so the last column has only downward ones.
TEST_F(DefaultCloth, ConstraintOrder) {
    using Pair = std::pair<int, int>;
    struct Case {
        size_t at;
        Pair ends;
    };
    // Span-1 links end at 2351, span-2 links start at 2352.
    const Case cases[] = {
        {0, {0, 1}},        {1, {0, 25}},       {2, {0, 26}},       {3, {1, 25}},
        {4, {25, 26}},      {5, {25, 50}},      {6, {25, 51}},      {7, {26, 50}},
        {2349, {549, 574}}, {2350, {574, 599}}, {2351, {599, 624}}, {2352, {0, 2}},
        {2353, {0, 50}},    {2354, {0, 52}},    {2355, {2, 50}},    {4557, {524, 574}},
        {4558, {549, 599}}, {4559, {574, 624}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(constraintAt(c.at), c.ends);
    }
    // Span 1 gives 600 + 600 straight and 2 * 576 diagonal links, 2352 in all. Span 2 gives 575 +
    // 575 and 2 * 529, which is 2208 more.
    EXPECT_EQ(cloth.constraints.size(), 4560u);
}

TEST_F(DefaultCloth, RestLengthsAreFlatGridDistances) {
    struct Case {
        size_t at;
        float length;
    };
    // A diagonal is sqrt(0.56 * 0.56 + 0.4 * 0.4) = 0.688186, and span-2 links are twice as long
    // as their span-1 counterparts.
    const Case cases[] = {
        {0, 0.56f},    {1, 0.4f},    {2, 0.688186f},    {3, 0.688186f},
        {2352, 1.12f}, {2353, 0.8f}, {2354, 1.376372f}, {2355, 1.376372f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        EXPECT_NEAR(cloth.constraints[c.at].restLength, c.length, 1e-5f);
    }
}

// Each grid cell gives two triangles that share the edge from its upper right to its lower left
// particle, and cells run down a column first. The coordinates are u = c / 25 and v = 1 - r / 25:
// particle 599 is column 24, row 23, hence 0.96 and 0.08.
TEST_F(DefaultCloth, TriangleCornersAndTextureCoordinates) {
    struct Case {
        size_t at;
        std::vector<int> corners;
        float uv[3][2];
    };
    const Case cases[] = {
        {0, {1, 0, 25}, {{0.04f, 1.0f}, {0.0f, 1.0f}, {0.0f, 0.96f}}},
        {1, {26, 1, 25}, {{0.04f, 0.96f}, {0.04f, 1.0f}, {0.0f, 0.96f}}},
        {2, {26, 25, 50}, {{0.04f, 0.96f}, {0.0f, 0.96f}, {0.0f, 0.92f}}},
        {3, {51, 26, 50}, {{0.04f, 0.92f}, {0.04f, 0.96f}, {0.0f, 0.92f}}},
        {1150, {599, 598, 623}, {{0.96f, 0.08f}, {0.92f, 0.08f}, {0.92f, 0.04f}}},
        {1151, {624, 599, 623}, {{0.96f, 0.04f}, {0.96f, 0.08f}, {0.92f, 0.04f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(cornersOf(c.at), c.corners);
        const ClothTriangle& t = *cloth.triangles[c.at];
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(t.texCoords[k][0], c.uv[k][0], 1e-6f);
            EXPECT_NEAR(t.texCoords[k][1], c.uv[k][1], 1e-6f);
        }
    }
    // Two triangles for each of the 24 * 24 cells.
    EXPECT_EQ(cloth.triangles.size(), 1152u);
}

TEST_F(DefaultCloth, ParticleTriangleLists) {
    const Particle& p11 = cloth.particles[26];
    // Filled in the order of the particle's own list, so the comparison below checks that order
    // too.
    std::vector<size_t> listed;
    for (const ClothTriangle* t : p11.triangles) {
        for (size_t i = 0; i < cloth.triangles.size(); ++i) {
            if (cloth.triangles[i].get() == t)
                listed.push_back(i);
        }
    }
    // A column of cells holds 48 triangles, so cell (c, r) starts at 2 * (24 * c + r). Particle 26
    // touches the cells starting at 0, 2, 48 and 50: one triangle of the first, both of the second
    // and third, one of the last.
    EXPECT_EQ(listed, (std::vector<size_t>{1, 2, 3, 48, 49, 50}));

    // (0,0) and (24,24) touch one triangle, (24,0) and (0,24) two, other edge
    // particles three, interior particles six.
    for (int c = 0; c < 25; ++c) {
        for (int r = 0; r < 25; ++r) {
            SCOPED_TRACE(testing::Message() << "P(" << c << ", " << r << ")");
            const bool edgeC = c == 0 || c == 24;
            const bool edgeR = r == 0 || r == 24;
            size_t expected = 6;
            if (edgeC && edgeR) {
                // The shared edge of a cell ends at (24, 0) and (0, 24) in those two corners of
                // the sheet, so both triangles meet there. At the other two corners only one does.
                expected = (c == r) ? 1 : 2;
            } else if (edgeC || edgeR) {
                expected = 3;
            }
            const Particle& p = cloth.particles[static_cast<size_t>(c + r * 25)];
            EXPECT_EQ(p.triangles.size(), expected);
            for (const ClothTriangle* t : p.triangles) {
                EXPECT_TRUE(t->corners[0] == &p || t->corners[1] == &p || t->corners[2] == &p);
            }
        }
    }
}

// y may be 1 or the float just below it; x and z are exactly zero.
void expectUp(const Vec3& n) {
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.z, 0.0f);
    EXPECT_TRUE(n.y == 1.0f || n.y == std::nextafter(1.0f, 0.0f)) << n.y;
}

// The direction follows from the corner order: swapping two corners of a triangle would turn its
// normal downwards.
TEST_F(DefaultCloth, FlatSheetNormalsPointUp) {
    for (const std::unique_ptr<ClothTriangle>& t : cloth.triangles) {
        expectUp(t->faceNormal());
    }
    for (const Particle& p : cloth.particles) {
        expectUp(p.averagedNormal());
    }
}

// The total is split evenly over 625 particles. All cases use the same cloth, so a call has to
// replace the earlier masses and not add to them.
TEST_F(DefaultCloth, DistributeMass) {
    const std::pair<float, float> cases[] = {{625.0f, 1.0f}, {1250.0f, 2.0f}, {62.5f, 0.1f}};
    for (const auto& [total, each] : cases) {
        SCOPED_TRACE(total);
        cloth.distributeMass(total);
        for (const Particle& p : cloth.particles) {
            ASSERT_EQ(p.mass, each);
        }
    }
}

// Emitted for drawing, after the sheet has fallen onto the ball: each
// corner's vertex is its particle's own, with the triangle's texture
// coordinate for that corner, the normalized averaged normal and the
// position, and the indices name the corners in triangle order.
TEST_F(DefaultCloth, EmitsEveryCornerAsItsParticlesVertex) {
    cloth.distributeMass(625.0f);
    // On a flat sheet all normals are alike; once it has draped, a vertex filled from the wrong
    // particle shows up.
    scenario::run(cloth, 200);
    ClothVertexBatch batch;
    // Vertices are looked up by particle index, so there must be one slot for each particle before
    // the first emit, whereas indices starts empty and ends with three entries per triangle.
    batch.vertices.resize(cloth.particles.size());
    for (const std::unique_ptr<ClothTriangle>& t : cloth.triangles) {
        t->emit(cloth, batch);
    }
    ASSERT_EQ(batch.indices.size(), 3 * cloth.triangles.size());
    for (size_t t = 0; t < cloth.triangles.size(); ++t) {
        const ClothTriangle& triangle = *cloth.triangles[t];
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(testing::Message() << "triangle " << t << ", corner " << k);
            const Particle& corner = *triangle.corners[k];
            ASSERT_EQ(batch.indices[3 * t + static_cast<size_t>(k)],
                      static_cast<std::uint32_t>(indexOf(&corner)));
            // Read after all triangles have been emitted, so a vertex shared by up to six of them
            // must agree with every one, texture coordinates included.
            const ClothVertex& v = batch.vertices[static_cast<size_t>(indexOf(&corner))];
            EXPECT_EQ(v.texCoord[0], triangle.texCoords[k][0]);
            EXPECT_EQ(v.texCoord[1], triangle.texCoords[k][1]);
            expectVec(Vec3(v.normal[0], v.normal[1], v.normal[2]),
                      Vec3::normalized(corner.averagedNormal()));
            expectVec(Vec3(v.position[0], v.position[1], v.position[2]), corner.position);
        }
    }
}

// Uses unequal sizes to tell the axes apart: 2.5 * 24 / 25 = 2.4 in x and 5 * 24 / 25 = 4.8 in z.
TEST(Cloth, PositionsScaleWithSize) {
    const Cloth cloth(2.5f, 5.0f, 0.0f);
    EXPECT_FLOAT_EQ(cloth.particles[624].position.x, 2.4f);
    EXPECT_FLOAT_EQ(cloth.particles[624].position.z, 4.8f);
    EXPECT_FLOAT_EQ(cloth.particles[24].position.x, 2.4f);
    EXPECT_EQ(cloth.damping, 0.0f);
}

} // namespace
