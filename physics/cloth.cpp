#include "physics/cloth.h"

#include "physics/grid_links.h"

Cloth::Cloth(float widthIn, float heightIn, float dampingIn)
    : width(widthIn), height(heightIn), damping(dampingIn) {
    // Sized once: constraints and triangles keep addresses into this array.
    particles.resize(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    auto at = [this](int c, int r) { return &particles[static_cast<size_t>(c + r * columns)]; };

    // Spacing width / columns and height / rows: the last column lies one step
    // short of x = width, the last row one step short of z = height.
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < rows; ++r) {
            const float x = (static_cast<float>(c) / static_cast<float>(columns)) * width;
            const float z = (static_cast<float>(r) / static_cast<float>(rows)) * height;
            *at(c, r) = Particle(Vec3(x, 0.0f, z));
        }
    }

    // Two triangles per cell, split along the diagonal (c + 1, r)-(c, r + 1) and
    // wound so that the flat sheet's normals point along +y.
    triangles.reserve(static_cast<size_t>(2 * (columns - 1) * (rows - 1)));
    for (int c = 0; c < columns - 1; ++c) {
        for (int r = 0; r < rows - 1; ++r) {
            Particle* p00 = at(c, r);
            Particle* p10 = at(c + 1, r);
            Particle* p01 = at(c, r + 1);
            Particle* p11 = at(c + 1, r + 1);
            auto first = std::make_unique<ClothTriangle>(p10, p00, p01, c, r, columns, rows, false);
            auto second = std::make_unique<ClothTriangle>(p11, p10, p01, c, r, columns, rows, true);
            p10->addTriangle(first.get());
            p00->addTriangle(first.get());
            p01->addTriangle(first.get());
            p11->addTriangle(second.get());
            p10->addTriangle(second.get());
            p01->addTriangle(second.get());
            triangles.push_back(std::move(first));
            triangles.push_back(std::move(second));
        }
    }

    forEachGridLink(columns, rows, [this, &at](int, int, int, GridLink, GridPoint a, GridPoint b) {
        addConstraint(at(a.column, a.row), at(b.column, b.row));
    });

    // The two ends of row 0.
    at(0, 0)->pin();
    at(columns - 1, 0)->pin();

    surfaceNormals.build(particles, triangles, columns, rows);
}

void Cloth::distributeMass(float total) {
    const float m = total / static_cast<float>(columns * rows);
    for (Particle& p : particles) {
        p.mass = m;
    }
}

void Cloth::setTexture(const std::string& name, const std::string& path) {
    textureName = name;
    texturePath = path;
}

void Cloth::addConstraint(Particle* a, Particle* b) {
    constraints.emplace_back(a, b);
}
