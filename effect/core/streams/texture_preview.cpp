#include "effect/core/streams/texture_preview.h"

#include "effect/core/streams/preview_layout.h"
#include "effect/core/util/cube_cross.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture.h"
#include "gfx/state/gl_state_cache.h"

#include <cmath>

namespace Kyed::Effect {

namespace {

using UnitFlag = GlStateCache::UnitFlag;

constexpr double radiansToDegrees = 180.0 / 3.14159265358979323846;

UnitFlag unitFlagOf(GLenum target) {
    switch (target) {
    case GL_TEXTURE_1D:
        return UnitFlag::Texture1d;
    case GL_TEXTURE_3D:
        return UnitFlag::Texture3d;
    case GL_TEXTURE_CUBE_MAP:
        return UnitFlag::TextureCube;
    default:
        return UnitFlag::Texture2d;
    }
}

// Binds the texture on the active unit and enables its target there; the previous binding and
// enable bit come back on destruction.
class BoundTexture {
public:
    explicit BoundTexture(const Ky::Texture& texture)
        : target_(texture.target()), flag_(unitFlagOf(target_)),
          previousBinding_(glStateCache.textureBinding(target_)),
          wasEnabled_(glStateCache.isUnitFlagSet(glStateCache.activeTexture, flag_)) {
        glStateCache.bindTexture(target_, texture.id());
        glStateCache.setUnitEnabled(flag_, true);
    }
    ~BoundTexture() {
        glStateCache.setUnitEnabled(flag_, wasEnabled_);
        glStateCache.bindTexture(target_, previousBinding_);
    }
    BoundTexture(const BoundTexture&) = delete;
    BoundTexture& operator=(const BoundTexture&) = delete;

private:
    GLenum target_;
    UnitFlag flag_;
    std::uint32_t previousBinding_;
    bool wasEnabled_;
};

// Depth test and face culling off, blending over the frame; restored on destruction.
class FlatDrawing {
public:
    FlatDrawing()
        : depthTest_(glStateCache.isDepthTestEnabled()),
          cullFace_(glStateCache.isCullFaceEnabled()), blend_(glStateCache.isBlendEnabled()),
          blendSrc_(glStateCache.blendSrc), blendDst_(glStateCache.blendDst) {
        glStateCache.setDepthTestEnabled(false);
        glStateCache.setCullFaceEnabled(false);
        glStateCache.setBlendEnabled(true);
        glStateCache.setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    ~FlatDrawing() {
        glStateCache.setBlendFunc(blendSrc_, blendDst_);
        glStateCache.setBlendEnabled(blend_);
        glStateCache.setCullFaceEnabled(cullFace_);
        glStateCache.setDepthTestEnabled(depthTest_);
    }
    FlatDrawing(const FlatDrawing&) = delete;
    FlatDrawing& operator=(const FlatDrawing&) = delete;

private:
    bool depthTest_;
    bool cullFace_;
    bool blend_;
    std::uint32_t blendSrc_;
    std::uint32_t blendDst_;
};

// Texture-coordinate generation for S, T and R in mode, enabled on the active unit; the enable
// bits come back on destruction.
class GeneratedCoordinates {
public:
    explicit GeneratedCoordinates(GLint mode) {
        const GLenum coordinates[3] = {GL_S, GL_T, GL_R};
        for (int i = 0; i < 3; ++i) {
            wasEnabled_[i] = glStateCache.isUnitFlagSet(glStateCache.activeTexture, flags_[i]);
            glTexGeni(coordinates[i], GL_TEXTURE_GEN_MODE, mode);
            if (mode == GL_OBJECT_LINEAR) {
                float plane[4] = {0, 0, 0, 0};
                plane[i] = 1;
                glTexGenfv(coordinates[i], GL_OBJECT_PLANE, plane);
            }
        }
        for (UnitFlag flag : flags_)
            glStateCache.setUnitEnabled(flag, true);
    }
    ~GeneratedCoordinates() {
        for (int i = 0; i < 3; ++i)
            glStateCache.setUnitEnabled(flags_[i], wasEnabled_[i]);
    }
    GeneratedCoordinates(const GeneratedCoordinates&) = delete;
    GeneratedCoordinates& operator=(const GeneratedCoordinates&) = delete;

private:
    const UnitFlag flags_[3] = {UnitFlag::TexGenS, UnitFlag::TexGenT, UnitFlag::TexGenR};
    bool wasEnabled_[3] = {};
};

PreviewRect cachedViewport() {
    const GlStateCache::Box& box = glStateCache.viewport;
    return {box.x, box.y, box.width, box.height};
}

void loadProjection() {
    glStateCache.setMatrixMode(GL_PROJECTION);
    glLoadIdentity();
}

// A quad with texture coordinates (0, 0) to (1, 1) on its corners.
void texturedQuad(float left, float bottom, float right, float top) {
    glBegin(GL_TRIANGLE_FAN);
    glTexCoord2f(0, 0);
    glVertex2f(left, bottom);
    glTexCoord2f(1, 0);
    glVertex2f(right, bottom);
    glTexCoord2f(1, 1);
    glVertex2f(right, top);
    glTexCoord2f(0, 1);
    glVertex2f(left, top);
    glEnd();
}

void preview1d(const Ky::Texture& texture) {
    loadProjection();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glStateCache.setMatrixMode(GL_MODELVIEW);
    BoundTexture bound(texture);
    FlatDrawing flat;
    texturedQuad(-1, -1, 1, 1);
}

void preview2d(const Ky::Texture& texture) {
    const PreviewRect viewport = cachedViewport();
    loadProjection();
    glOrtho(viewport.x, viewport.x + viewport.width, viewport.y, viewport.y + viewport.height, -1,
            1);
    glStateCache.setMatrixMode(GL_MODELVIEW);
    const PreviewRect quad = fitPreview(texture.width(), texture.height(), viewport);
    BoundTexture bound(texture);
    FlatDrawing flat;
    texturedQuad(float(quad.x), float(quad.y), float(quad.x + quad.width),
                 float(quad.y + quad.height));
}

// A texture rotation for one sphere: angle in degrees about an axis; angle 0 is the identity.
struct SphereView {
    std::int32_t column;
    std::int32_t row; // 0 = the bottom row
    float angle;
    float x, y, z;
};

// Perspective onto a sphere of the given radius at distance 6 that fills the view, the grid of
// cells fitted into the viewport, and one sphere per view drawn in its cell with its texture
// rotation. Leaves identity texture and modelview matrices, in modelview mode.
void drawSpheres(double tangent, double radius, std::int32_t columns, std::int32_t rows,
                 const SphereView (&views)[6]) {
    const PreviewRect viewport = cachedViewport();
    loadProjection();
    gluPerspective(2.0 * std::atan(tangent) * radiansToDegrees, 1.0, 0.5, 10.0);
    glStateCache.setMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -6);
    glStateCache.setMatrixMode(GL_TEXTURE);

    const PreviewRect grid = fitPreview(columns, rows, viewport);
    const std::int32_t cellWidth = grid.width / columns;
    const std::int32_t cellHeight = grid.height / rows;
    GLUquadric* quadric = gluNewQuadric();
    if (quadric != nullptr) {
        const GlStateCache::Box saved = glStateCache.viewport;
        for (const SphereView& view : views) {
            glStateCache.setViewport(grid.x + view.column * cellWidth,
                                     grid.y + view.row * cellHeight, cellWidth, cellHeight);
            glLoadIdentity();
            if (view.angle != 0)
                glRotatef(view.angle, view.x, view.y, view.z);
            gluSphere(quadric, radius, 40, 40);
            glStateCache.setViewport(saved);
        }
        gluDeleteQuadric(quadric);
    }
    glLoadIdentity();
    glStateCache.setMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void preview3d(const Ky::Texture& texture) {
    BoundTexture bound(texture);
    GeneratedCoordinates generated(GL_OBJECT_LINEAR);
    // The angle under which a sphere of radius 1 at distance 6 fills the view.
    const SphereView views[6] = {
        {0, 1, 90, 0, 1, 0},  {1, 1, -90, 1, 0, 0}, {2, 1, 0, 0, 0, 0},
        {0, 0, -90, 0, 1, 0}, {1, 0, 90, 1, 0, 0},  {2, 0, 180, 0, 1, 0},
    };
    drawSpheres(0.16903086, 1.0, 3, 2, views);
}

void previewCube(const Ky::Texture& texture) {
    BoundTexture bound(texture);
    Util::loadCubeCrossView();
    Util::drawCubeCross();

    GeneratedCoordinates generated(GL_REFLECTION_MAP);
    // A sphere of radius 2 at distance 6 fills the view; the spheres take the six cells that
    // the cross leaves free.
    const SphereView views[6] = {
        {0, 2, 90, 0, 1, 0},  {2, 2, -90, 1, 0, 0}, {3, 2, 0, 0, 0, 0},
        {0, 0, -90, 0, 1, 0}, {2, 0, 90, 1, 0, 0},  {3, 0, 180, 0, 1, 0},
    };
    drawSpheres(0.35355338, 2.0, 4, 3, views);
}

} // namespace

void drawTexturePreview(const Ky::Texture& texture) {
    switch (texture.target()) {
    case GL_TEXTURE_1D:
        preview1d(texture);
        break;
    case GL_TEXTURE_2D:
        preview2d(texture);
        break;
    case GL_TEXTURE_3D:
        preview3d(texture);
        break;
    case GL_TEXTURE_CUBE_MAP:
        previewCube(texture);
        break;
    default:
        break;
    }
}

} // namespace Kyed::Effect
