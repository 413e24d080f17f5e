/*
 * Draws a textured cloth, coloured lines and a ball through OpenGL's fixed-function pipeline. The
 * steps are coupled by the context's current state: the cloth leaves a normal behind for the
 * lines, and a colour set while colour material is on stays in the material after the switch goes
 * off. keepSceneState reads that material and the model-view matrix out, and restoreSceneState
 * puts them back for the next frame. The matrix has to be in place before setUpSceneState, which
 * places the lights through it.
 */
#include "render/scene_draw.h"

#include <GL/freeglut.h>
#include <GL/glx.h>

#include <cstdint>

#include "render/texture_library.h"

namespace {

constexpr GLfloat kClearColour[4] = {0.2f, 0.2f, 0.4f, 0.5f};
// Both lights are directional (w = 0).
constexpr GLfloat kLight0Position[4] = {-1.0f, 1.0f, 0.5f, 0.0f};
constexpr GLfloat kLight1Position[4] = {1.0f, 0.0f, -0.2f, 0.0f};
// Black, so light 1 adds nothing to the ambient term and only brightens surfaces turned towards
// it.
constexpr GLfloat kLight1Ambient[4] = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr GLfloat kLight1Diffuse[4] = {0.5f, 0.5f, 0.3f, 0.0f};

constexpr int kBallSlices = 20;
constexpr int kBallStacks = 20;

} // namespace

namespace {

// Same order as the rows of CarriedSceneState's ambient and diffuse arrays, so one index serves
// both.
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
    // Chosen while colour material is off; were it on, this call would copy the current colour
    // into the material at once.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    // Ambient and diffuse are what colour material writes to, so they come from the carried state,
    // while the other material properties below get constants.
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
    // The matrix calls act on whichever mode is selected, so the texture matrix is reset first and
    // model-view stays selected for the load below and for drawBall's push and translate.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(state.modelview);
}

// Reads what restoreSceneState later loads, in GL's own column-major layout, so no transposing is
// needed. The material query accepts one face at a time, hence the loop.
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
    // A fragment at the same depth as the stored one passes, so of two coincident surfaces the one
    // drawn later shows.
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // With w = 0 the translation of the model-view matrix drops out, and only its upper 3x3 part
    // turns the direction.
    glLightfv(GL_LIGHT0, GL_POSITION, kLight0Position);
    glEnable(GL_LIGHT1);
    glLightfv(GL_LIGHT1, GL_POSITION, kLight1Position);
    glLightfv(GL_LIGHT1, GL_AMBIENT, kLight1Ambient);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, kLight1Diffuse);
    // Back faces are lit with the reversed normal and the back material, which is why both faces'
    // materials are carried between frames.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
}

namespace {

// The batch's vertices go to GL as they are.
static_assert(sizeof(GLfloat) == sizeof(float) && sizeof(GLuint) == sizeof(std::uint32_t));

// GL keeps only these addresses and reads the vertices at the draw call, so the vector must not
// reallocate in between. The stride of a whole ClothVertex steps each attribute from one vertex to
// the next.
void pointArraysAt(const ClothVertex* vertices) {
    const GLsizei stride = sizeof(ClothVertex);
    glTexCoordPointer(2, GL_FLOAT, stride, vertices->texCoord);
    glNormalPointer(GL_FLOAT, stride, vertices->normal);
    glVertexPointer(3, GL_FLOAT, stride, vertices->position);
}

} // namespace

void drawClothMesh(SceneDrawBuffers& buffers, const Cloth& cloth, const std::string& textureName) {
    // Goes off before the white is set, so that colour does not reach the material and the cloth
    // is lit with the material already there.
    glDisable(GL_COLOR_MATERIAL);
    glEnable(GL_TEXTURE_2D);
    glColor3f(1.0f, 1.0f, 1.0f);
    TextureLibrary::instance().bind(textureName);
    if (!cloth.triangles.empty()) {
        ClothVertexBatch& batch = buffers.cloth;
        // One slot per particle. Resizing keeps the surviving elements' old values, and clearing
        // the indices keeps their storage while last frame's triangles are dropped.
        batch.vertices.resize(cloth.particles.size());
        batch.indices.clear();
        for (const auto& triangle : cloth.triangles) {
            triangle->emit(cloth, batch);
        }
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_VERTEX_ARRAY);
        pointArraysAt(batch.vertices.data());
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indices.size()), GL_UNSIGNED_INT,
                       batch.indices.data());
        // A normal array left on would make ForceLines::draw fetch normals from this batch instead
        // of using the current normal.
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        // Corner by corner, the last corner's normal and texture coordinate
        // would stay current, and the force lines drawn next are lit with
        // them; after an array draw GL leaves the current values undefined.
        const ClothVertex& last = batch.vertices[batch.indices.back()];
        glTexCoord2fv(last.texCoord);
        glNormal3fv(last.normal);
    }
    glDisable(GL_TEXTURE_2D);
}

namespace {

constexpr GLfloat kEnabledLineColour[3] = {1.0f, 0.0f, 0.0f};
constexpr GLfloat kDisabledLineColour[3] = {0.5f, 0.5f, 0.5f};

} // namespace

void ForceLines::add(const Vec3& force, bool enabled) {
    // A full batch is flushed by the next add, not by the one that fills it: 128 lines make one
    // draw, from the destructor, and a 129th makes add draw the first 128 and start again at slot
    // 0.
    if (lines_ == kBatchLines) {
        draw();
    }
    const GLfloat* colour = enabled ? kEnabledLineColour : kDisabledLineColour;
    // Line n owns vertices 2n and 2n + 1, so with three lines stored the new one takes 6 and 7.
    Vertex* line = &vertices_[2 * lines_];
    line[0] = Vertex{{0.0f, 0.0f, 0.0f}, {colour[0], colour[1], colour[2]}};
    line[1] = Vertex{{force.x, force.y, force.z}, {colour[0], colour[1], colour[2]}};
    ++lines_;
}

// The current normal (the cloth's last corner's) lights every vertex, as it
// does in immediate mode; colour material takes each vertex's colour as its
// material.
void ForceLines::draw() {
    // The switches are set once per object, and the flag also tells the destructor that there is
    // state to put back.
    if (!drawn_) {
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_COLOR_MATERIAL);
        drawn_ = true;
    }
    const GLsizei stride = sizeof(Vertex);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, vertices_[0].position);
    glColorPointer(3, GL_FLOAT, stride, vertices_[0].colour);
    glDrawArrays(GL_LINES, 0, 2 * lines_);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    lines_ = 0;
}

// Draws what add has not flushed, so the object must end while its context is still current and
// before anything that relies on the restored state.
ForceLines::~ForceLines() {
    if (lines_ > 0) {
        draw();
    }
    if (!drawn_) {
        return;
    }
    // After an array draw the current colour is undefined; white is what the
    // rest of the frame expects.
    glColor3f(1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    // Switched off only after the white is set, so white is also what stays in the ambient and
    // diffuse material.
    glDisable(GL_COLOR_MATERIAL);
}

void drawBall(SceneDrawBuffers& buffers, const Vec3& centre, float radius) {
    BallList& ballList = buffers.ball;
    glPushMatrix();
    glColor3f(1.0f, 1.0f, 0.0f);
    glEnable(GL_COLOR_MATERIAL);
    glDisable(GL_TEXTURE_2D);
    glTranslatef(centre.x, centre.y, centre.z);
    const void* const context = glXGetCurrentContext();
    // The context pointer alone cannot tell a new context at a reused address from the old one, so
    // GL is also asked whether the list exists.
    if (ballList.list == 0 || ballList.context != context || ballList.radius != radius ||
        glIsList(ballList.list) != GL_TRUE) {
        // List names belong to a context: under another one the same number could be an unrelated
        // list, so the old list is deleted only where it was recorded.
        if (ballList.list != 0 && ballList.context == context) {
            glDeleteLists(ballList.list, 1);
        }
        // If glGenLists gives 0, the stored list stays 0 and the next call records again.
        ballList = BallList{context, glGenLists(1), radius};
        // GL_COMPILE records without drawing, so the ball is drawn once, by the call below, in a
        // recording frame too. Position and colour stay outside the list, and a moving ball needs
        // no new recording.
        glNewList(ballList.list, GL_COMPILE);
        glutSolidSphere(static_cast<double>(radius), kBallSlices, kBallStacks);
        glEndList();
    }
    glCallList(ballList.list);
    // Colour material is still on, so the material turns white as well. It stays on and texturing
    // stays off at return; drawClothMesh sets both for itself.
    glColor3f(1.0f, 1.0f, 1.0f);
    glPopMatrix();
}
