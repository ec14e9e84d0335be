/*
 * Draws textures into the current viewport for inspection. The 2D previews share one path: a
 * projection in viewport pixels, then a fitted rectangle drawn either with fixed-function
 * texturing or through a program. The cube preview instead takes its view and geometry from the
 * cube-cross helpers. Scoped objects hold the program, binding and drawing state during each draw,
 * and the viewport is read from glStateCache, which must therefore be up to date.
 */
#include "effect/core/util/map_previews.h"

#include "effect/core/streams/preview_layout.h"
#include "effect/core/util/cube_cross.h"
#include "effect/core/util/scoped_gl_state.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture.h"
#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_savers.h"

namespace Kyed::Effect::Util {

namespace {

bool drawable(const std::shared_ptr<Ky::Texture>& texture) {
    return texture && texture->id() != 0;
}

// An empty pointer gives 0, the name that selects no program in GL.
std::uint32_t programName(const std::shared_ptr<Ky::Program>& program) {
    return program ? program->id() : 0;
}

// Sets "max_value" with the program current; the previous program comes back.
void setMaxValue(const std::shared_ptr<Ky::Program>& program, float maxValue) {
    if (!program)
        return;
    // glUniform1f affects only the current program, so the program is made current for this one
    // call.
    ScopedProgram current(program->id());
    glUniform1f(program->uniformLocation("max_value", true), maxValue);
}

// Projection over the cached viewport, modelview mode selected.
void loadViewportProjection() {
    // One unit equals one pixel and the origin matches the viewport's, so drawFitted can pass
    // window positions directly as vertices.
    const GlStateCache::Box& viewport = glStateCache.viewport;
    glStateCache.setMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(viewport.x, viewport.x + viewport.width, viewport.y, viewport.y + viewport.height, -1,
            1);
    glStateCache.setMatrixMode(GL_MODELVIEW);
}

// The texture's rectangle, fitted into the viewport, as a triangle fan from the lower left.
void drawFitted(const Ky::Texture& texture) {
    const GlStateCache::Box& viewport = glStateCache.viewport;
    const PreviewRect fitted =
        fitPreview(texture.width(), texture.height(),
                   {viewport.x, viewport.y, viewport.width, viewport.height});
    const GLint right = fitted.x + fitted.width;
    const GLint top = fitted.y + fitted.height;
    glBegin(GL_TRIANGLE_FAN);
    glTexCoord2f(0, 0);
    glVertex2i(fitted.x, fitted.y);
    glTexCoord2f(1, 0);
    glVertex2i(right, fitted.y);
    glTexCoord2f(1, 1);
    glVertex2i(right, top);
    glTexCoord2f(0, 1);
    glVertex2i(fitted.x, top);
    glEnd();
}

} // namespace

void drawDepthTexture(const std::shared_ptr<Ky::Texture>& depth) {
    if (!drawable(depth))
        return;
    // Only the projection is replaced; the caller's modelview matrix still applies to the
    // rectangle.
    loadViewportProjection();
    ActiveTextureBindingGuard bound(GL_TEXTURE_2D, depth->id());
    ScopedUnitCapability texturing(GlStateCache::UnitFlag::Texture2d, true);
    FlatDrawingState flat;
    // With comparison on, sampling would return the outcome of a test instead of the stored depth.
    // The mode belongs to the texture object, so it has to be set back while the texture is still
    // bound.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    drawFitted(*depth);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
}

void drawTextureWithProgram(const std::shared_ptr<Ky::Texture>& texture,
                            const std::shared_ptr<Ky::Program>& program) {
    if (!drawable(texture))
        return;
    loadViewportProjection();
    ScopedProgram current(programName(program));
    ActiveTextureBindingGuard bound(GL_TEXTURE_2D, texture->id());
    FlatDrawingState flat;
    drawFitted(*texture);
}

void drawVarianceMap(const std::shared_ptr<Ky::Texture>& texture,
                     const std::shared_ptr<Ky::Program>& program, float maxValue) {
    // The uniform is set before the texture is checked, so max_value changes even when nothing is
    // drawn.
    setMaxValue(program, maxValue);
    drawTextureWithProgram(texture, program);
}

void drawVarianceCubeMap(const std::shared_ptr<Ky::Texture>& cube,
                         const std::shared_ptr<Ky::Program>& program, float maxValue) {
    if (!drawable(cube))
        return;
    loadCubeCrossView();
    {
        // Comes before the program is made current for drawing, because setMaxValue makes its own
        // temporary switch.
        setMaxValue(program, maxValue);
        ScopedProgram current(programName(program));
        ActiveTextureBindingGuard bound(GL_TEXTURE_CUBE_MAP, cube->id());
        FlatDrawingState flat;
        drawCubeCross();
    }
    glLoadIdentity();
}

} // namespace Kyed::Effect::Util
