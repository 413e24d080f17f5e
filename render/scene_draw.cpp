/*
 * Sets the fixed-function GL state of a scene and draws its cloth, force line and ball. Modelview
 * matrix and ambient and diffuse materials travel through CarriedSceneState: keepSceneState reads
 * them from GL and restoreSceneState writes them back, along with default values for other state.
 * The draw functions share GL's current colour, normal, material and texture switches, so their
 * order affects the picture. Cloth vertices are rebuilt in caller-owned buffers at each draw,
 * while the ball's sphere is compiled into a display list and reused.
 */
#include "render/scene_draw.h"

#include <GL/freeglut.h>
#include <GL/glx.h>

#include <cstring>
#include <vector>

#include "physics/cloth_triangle.h"
#include "render/texture_library.h"

namespace {

constexpr GLfloat kClearColour[4] = {0.2f, 0.2f, 0.4f, 0.5f};
// Both lights are directional (w = 0).
constexpr GLfloat kLight0Position[4] = {-1.0f, 1.0f, 0.5f, 0.0f};
constexpr GLfloat kLight1Position[4] = {1.0f, 0.0f, -0.2f, 0.0f};
constexpr GLfloat kLight1Ambient[4] = {0.0f, 0.0f, 0.0f, 0.0f};
// Light 0 gets no colours in setUpSceneState, so there it keeps whatever GL holds, by default
// white diffuse. This light adds a dimmer, yellowish diffuse term and no ambient.
constexpr GLfloat kLight1Diffuse[4] = {0.5f, 0.5f, 0.3f, 0.0f};

constexpr int kBallSlices = 20;
constexpr int kBallStacks = 20;
constexpr int kCornersPerTriangle = 3;

} // namespace

namespace {

// The position in this array is also the face index in CarriedSceneState, so keepSceneState and
// restoreSceneState must both go through it to agree on front and back.
constexpr GLenum kFaces[2] = {GL_FRONT, GL_BACK};

// Fixed-function switches a new context has off and the frame never turns
// on (or turns on itself where it needs them: colour material, texturing).
// Colour material comes first: while on, it would overwrite the material.
constexpr GLenum kOffCaps[] = {GL_COLOR_MATERIAL,
                               GL_BLEND,
                               GL_CULL_FACE,
                               GL_ALPHA_TEST,
                               GL_FOG,
                               GL_SCISSOR_TEST,
                               GL_STENCIL_TEST,
                               GL_NORMALIZE,
                               GL_RESCALE_NORMAL,
                               GL_COLOR_LOGIC_OP,
                               GL_POLYGON_OFFSET_FILL,
                               GL_POLYGON_OFFSET_LINE,
                               GL_POLYGON_SMOOTH,
                               GL_POLYGON_STIPPLE,
                               GL_LINE_SMOOTH,
                               GL_LINE_STIPPLE,
                               GL_TEXTURE_1D,
                               GL_TEXTURE_GEN_S,
                               GL_TEXTURE_GEN_T,
                               GL_TEXTURE_GEN_R,
                               GL_TEXTURE_GEN_Q,
                               GL_LIGHT2,
                               GL_LIGHT3,
                               GL_LIGHT4,
                               GL_LIGHT5,
                               GL_LIGHT6,
                               GL_LIGHT7,
                               GL_CLIP_PLANE0,
                               GL_CLIP_PLANE1,
                               GL_CLIP_PLANE2,
                               GL_CLIP_PLANE3,
                               GL_CLIP_PLANE4,
                               GL_CLIP_PLANE5};

// A new context's values of what the frame relies on without setting it.
constexpr GLfloat kNoLight[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr GLfloat kModelAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
constexpr GLfloat kNoShininess = 0.0f;
constexpr GLfloat kTransparentBlack[4] = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr GLfloat kLineWidth = 1.0f;

} // namespace

void restoreSceneState(const CarriedSceneState& state) {
    for (const GLenum cap : kOffCaps) {
        glDisable(cap);
    }
    // Chooses what colour material will overwrite once a draw function enables it: ambient and
    // diffuse of both faces. Those values therefore change as the scene is drawn, which is why
    // they are carried in the state while specular, emission and shininess are reset to constants.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    for (int face = 0; face < 2; ++face) {
        glMaterialfv(kFaces[face], GL_AMBIENT, state.ambient[face]);
        glMaterialfv(kFaces[face], GL_DIFFUSE, state.diffuse[face]);
    }
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kNoLight);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, kNoLight);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, kNoShininess);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, kModelAmbient);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_FALSE);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, kTransparentBlack);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glFrontFace(GL_CCW);
    glLineWidth(kLineWidth);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // Modelview must be the selected matrix on leaving: the load below, and the push and translate
    // in drawBall, act on whichever matrix mode is current.
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(state.modelview);
}

void keepSceneState(CarriedSceneState& state) {
    glGetFloatv(GL_MODELVIEW_MATRIX, state.modelview);
    for (int face = 0; face < 2; ++face) {
        glGetMaterialfv(kFaces[face], GL_AMBIENT, state.ambient[face]);
        glGetMaterialfv(kFaces[face], GL_DIFFUSE, state.diffuse[face]);
    }
}

void setUpSceneState() {
    glShadeModel(GL_SMOOTH);
    glClearColor(kClearColour[0], kClearColour[1], kClearColour[2], kClearColour[3]);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // GL transforms a light position by the modelview matrix current at this call and stores the
    // result in eye space. With w = 0 only the matrix's rotation and scale matter, but calling
    // this under another view would turn the lights.
    glLightfv(GL_LIGHT0, GL_POSITION, kLight0Position);
    glEnable(GL_LIGHT1);
    glLightfv(GL_LIGHT1, GL_POSITION, kLight1Position);
    glLightfv(GL_LIGHT1, GL_AMBIENT, kLight1Ambient);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, kLight1Diffuse);
    // Back faces are lit with the reversed normal and their own material, so both sides of the
    // cloth are shaded and both faces' materials have to be carried.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
}

namespace {

// What ClothTriangle::emit sends for corner k of a triangle.
ClothVertex cornerVertex(const ClothTriangle& triangle, int k) {
    const Particle& corner = *triangle.corners[k];
    // The owner decides how the normal is computed, so a particle shared by triangles of different
    // owners may need two normals; fillParticleVertices checks for that.
    const Vec3 normal = triangle.owner != nullptr ? triangle.owner->vertexNormal(corner)
                                                  : Vec3::normalized(corner.averagedNormal());
    return ClothVertex{{triangle.texCoords[k][0], triangle.texCoords[k][1]},
                       {normal.x, normal.y, normal.z},
                       {corner.position.x, corner.position.y, corner.position.z}};
}

// Fills one vertex per particle and the corners' indices into them. False when
// some corner is not one of the cloth's particles, or two corners of a particle
// would send different texture coordinates or compute their normals another
// way (another owner): then only a vertex per corner draws what emit draws.
bool fillParticleVertices(const Cloth& cloth, ClothArrays& arrays) {
    const std::size_t count = cloth.particles.size();
    arrays.particleVertices.resize(count);
    // Null marks a particle no corner has reached yet. The whole array is reset on each call,
    // since a pointer left from an earlier fill would make the loop keep an outdated vertex.
    arrays.filledBy.assign(count, nullptr);
    arrays.cornerIndices.resize(cloth.triangles.size() * kCornersPerTriangle);
    std::size_t c = 0;
    for (const auto& triangle : cloth.triangles) {
        for (int k = 0; k < kCornersPerTriangle; ++k) {
            const Particle& corner = *triangle->corners[k];
            if (!cloth.ownsParticle(corner)) {
                // Leaves the arrays partly filled; after false the caller must use cornerVertices
                // instead.
                return false;
            }
            const std::size_t i = cloth.indexOf(corner);
            ClothVertex& vertex = arrays.particleVertices[i];
            const ClothTriangle*& filled = arrays.filledBy[i];
            // The first corner to reach a particle computes its vertex, and later corners only
            // check that they would send the same. Two triangles sharing an edge thus give 6
            // indices but 4 computed vertices.
            if (filled == nullptr) {
                vertex = cornerVertex(*triangle, k);
                filled = triangle.get();
            } else if (filled->owner != triangle->owner ||
                       std::memcmp(vertex.texCoord, triangle->texCoords[k],
                                   sizeof vertex.texCoord) != 0) {
                return false;
            }
            arrays.cornerIndices[c++] = static_cast<GLuint>(i);
        }
    }
    return true;
}

// The fallback without sharing: corners are written in triangle order, three per triangle, so two
// triangles always give 6 vertices and need no indices.
void fillCornerVertices(const Cloth& cloth, ClothArrays& arrays) {
    arrays.cornerVertices.resize(cloth.triangles.size() * kCornersPerTriangle);
    std::size_t v = 0;
    for (const auto& triangle : cloth.triangles) {
        for (int k = 0; k < kCornersPerTriangle; ++k) {
            arrays.cornerVertices[v++] = cornerVertex(*triangle, k);
        }
    }
}

// GL keeps these addresses and reads through them at the draw call, so the vector behind them must
// not be resized in between. They count as memory addresses only while no buffer object is bound
// to GL_ARRAY_BUFFER.
void pointArraysAt(const ClothVertex* vertices) {
    const GLsizei stride = sizeof(ClothVertex);
    glTexCoordPointer(2, GL_FLOAT, stride, vertices->texCoord);
    glNormalPointer(GL_FLOAT, stride, vertices->normal);
    glVertexPointer(3, GL_FLOAT, stride, vertices->position);
}

} // namespace

void drawClothMesh(SceneDrawBuffers& buffers, const Cloth& cloth, const std::string& textureName) {
    // Colour material goes off before the colour is set; otherwise the white would replace the
    // material the cloth is lit with.
    glDisable(GL_COLOR_MATERIAL);
    glEnable(GL_TEXTURE_2D);
    glColor3f(1.0f, 1.0f, 1.0f);
    TextureLibrary::instance().bind(textureName);
    // An empty cloth has no last corner, so back() below would be undefined; the current normal
    // and texture coordinate then stay as they were.
    if (!cloth.triangles.empty()) {
        ClothArrays& arrays = buffers.cloth;
        const bool shared = fillParticleVertices(cloth, arrays);
        if (!shared) {
            fillCornerVertices(cloth, arrays);
        }
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_VERTEX_ARRAY);
        const ClothVertex* last = nullptr;
        if (shared) {
            pointArraysAt(arrays.particleVertices.data());
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(arrays.cornerIndices.size()),
                           GL_UNSIGNED_INT, arrays.cornerIndices.data());
            // The last index names the vertex of the last triangle's last corner, which need not
            // be the last element of particleVertices.
            last = &arrays.particleVertices[arrays.cornerIndices.back()];
        } else {
            pointArraysAt(arrays.cornerVertices.data());
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(arrays.cornerVertices.size()));
            last = &arrays.cornerVertices.back();
        }
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        // Corner by corner, the last corner's normal and texture coordinate
        // stayed current, and the force lines drawn next are lit with them;
        // after an array draw GL leaves the current values undefined.
        glTexCoord2fv(last->texCoord);
        glNormal3fv(last->normal);
    }
    glDisable(GL_TEXTURE_2D);
}

void drawForceIndicator(const Vec3& force, bool enabled) {
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_COLOR_MATERIAL);
    if (enabled) {
        glColor3f(1.0f, 0.0f, 0.0f);
    } else {
        glColor3f(0.5f, 0.5f, 0.5f);
    }
    glBegin(GL_LINES);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(force.x, force.y, force.z);
    glEnd();
    // Set while colour material is still on, so the white also reaches the ambient and diffuse
    // material, and stays there after the switch goes off.
    glColor3f(1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_COLOR_MATERIAL);
}

// Draws the ball from a cached unit of work: position and colour are set outside the display list,
// so a moving ball reuses it. On return colour material is on and texturing off.
void drawBall(SceneDrawBuffers& buffers, const Vec3& centre, float radius) {
    BallList& ballList = buffers.ball;
    glPushMatrix();
    glColor3f(1.0f, 1.0f, 0.0f);
    glEnable(GL_COLOR_MATERIAL);
    glDisable(GL_TEXTURE_2D);
    glTranslatef(centre.x, centre.y, centre.z);
    const void* const context = glXGetCurrentContext();
    // Display list names belong to a context, so a new context needs a new list, as does a new
    // radius, which is baked into the sphere. The order matters: glIsList is asked only once the
    // context is known to match.
    if (ballList.list == 0 || ballList.context != context || ballList.radius != radius ||
        glIsList(ballList.list) != GL_TRUE) {
        // In another context the same number could name an unrelated list, so the old one is
        // deleted only where it was made.
        if (ballList.list != 0 && ballList.context == context) {
            glDeleteLists(ballList.list, 1);
        }
        // glGenLists returns 0 on failure; the stored 0 makes the next call try again.
        ballList = BallList{context, glGenLists(1), radius};
        glNewList(ballList.list, GL_COMPILE);
        glutSolidSphere(static_cast<double>(radius), kBallSlices, kBallStacks);
        glEndList();
    }
    glCallList(ballList.list);
    glColor3f(1.0f, 1.0f, 1.0f);
    glPopMatrix();
}
