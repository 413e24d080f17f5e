#include <GL/gl.h>

#include "physics/cloth.h"
#include "physics/cloth_triangle.h"

// Per corner: texture coordinate, the unit mean of the face normals around the
// corner particle (smooth shading across the sheet), then the vertex. A cloth's
// triangles read the normals its cloth computed once for the frame.
void ClothTriangle::emit() const {
    for (int k = 0; k < 3; ++k) {
        glTexCoord2fv(texCoords[k]);
        const Vec3 normal = owner != nullptr ? owner->vertexNormal(*corners[k])
                                             : Vec3::normalized(corners[k]->averagedNormal());
        glNormal3fv(&normal.x);
        glVertex3fv(&corners[k]->position.x);
    }
}
