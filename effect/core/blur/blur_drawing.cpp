#include "effect/core/blur/blur_drawing.h"

#include "effect/core/blur/blur_shaders.h"
#include "effect/core/util/scoped_gl_state.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/objects/texture_formats.h"
#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_savers.h"

#include <optional>

namespace Kyed::Effect::Util::BlurDrawing {

namespace {

using Capability = GlStateCache::Capability;

// A range of texture coordinates along one axis.
struct Span {
    double from;
    double to;
};

// The directions of a cube face: corner at (s, t) = (0, 0), u per unit of s, v per unit of t.
struct FaceFrame {
    float corner[3];
    float u[3];
    float v[3];
};

// The frame of the face; false (and zero vectors) for a target outside the six.
bool faceFrame(std::uint32_t face, FaceFrame& frame) {
    static const FaceFrame frames[6] = {
        {{1, -1, -1}, {0, 0, 2}, {0, 2, 0}},  // +X
        {{-1, -1, 1}, {0, 0, -2}, {0, 2, 0}}, // -X
        {{1, 1, 1}, {-2, 0, 0}, {0, 0, -2}},  // +Y
        {{1, -1, -1}, {-2, 0, 0}, {0, 0, 2}}, // -Y
        {{1, -1, 1}, {-2, 0, 0}, {0, 2, 0}},  // +Z
        {{-1, -1, -1}, {2, 0, 0}, {0, 2, 0}}, // -Z
    };
    const std::uint32_t index = face - GL_TEXTURE_CUBE_MAP_POSITIVE_X;
    if (index >= 6) {
        frame = FaceFrame{};
        return false;
    }
    frame = frames[index];
    return true;
}

void setInterval(Ky::Program& program, double x, double y) {
    glUniform2f(program.uniformLocation("interval", true), float(x), float(y));
}

// glOrtho(left, right, bottom, top, -1, 1) in the projection matrix; the modelview mode stays
// selected.
void loadProjection(double left, double right, double bottom, double top) {
    glStateCache.setMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(left, right, bottom, top, -1, 1);
    glStateCache.setMatrixMode(GL_MODELVIEW);
}

void loadViewportProjection() {
    const GlStateCache::Box& viewport = glStateCache.viewport;
    loadProjection(viewport.x, double(viewport.x) + viewport.width, viewport.y,
                   double(viewport.y) + viewport.height);
}

// A quad from (x0, y0) to (x1, y1) with texture coordinates s x t in set 0.
void drawQuad(double x0, double y0, double x1, double y1, Span s, Span t) {
    glBegin(GL_QUADS);
    glTexCoord2d(s.from, t.from);
    glVertex2d(x0, y0);
    glTexCoord2d(s.to, t.from);
    glVertex2d(x1, y0);
    glTexCoord2d(s.to, t.to);
    glVertex2d(x1, y1);
    glTexCoord2d(s.from, t.to);
    glVertex2d(x0, y1);
    glEnd();
}

// The same with a second coordinate set, sourceS x sourceT in set 1.
void drawQuadTwoSets(double x0, double y0, double x1, double y1, Span s, Span t, Span sourceS,
                     Span sourceT) {
    glBegin(GL_QUADS);
    glMultiTexCoord2f(GL_TEXTURE1, float(sourceS.from), float(sourceT.from));
    glTexCoord2d(s.from, t.from);
    glVertex2d(x0, y0);
    glMultiTexCoord2f(GL_TEXTURE1, float(sourceS.to), float(sourceT.from));
    glTexCoord2d(s.to, t.from);
    glVertex2d(x1, y0);
    glMultiTexCoord2f(GL_TEXTURE1, float(sourceS.to), float(sourceT.to));
    glTexCoord2d(s.to, t.to);
    glVertex2d(x1, y1);
    glMultiTexCoord2f(GL_TEXTURE1, float(sourceS.from), float(sourceT.to));
    glTexCoord2d(s.from, t.to);
    glVertex2d(x0, y1);
    glEnd();
}

// A quad from (0, 0) to (width, height) whose texture coordinates are the face directions at
// s x t.
void drawFaceQuad(double width, double height, const FaceFrame& frame, Span s, Span t) {
    const double corners[4][4] = {{0, 0, s.from, t.from},
                                  {width, 0, s.to, t.from},
                                  {width, height, s.to, t.to},
                                  {0, height, s.from, t.to}};
    glBegin(GL_QUADS);
    for (const auto& corner : corners) {
        double direction[3];
        for (int axis = 0; axis < 3; ++axis) {
            direction[axis] =
                frame.corner[axis] + frame.u[axis] * corner[2] + frame.v[axis] * corner[3];
        }
        glTexCoord3dv(direction);
        glVertex2d(corner[0], corner[1]);
    }
    glEnd();
}

// The blending of the passes that write the target; the enable and the equation come back, the
// function stays.
class OutputBlending {
public:
    explicit OutputBlending(const Setup& setup) {
        if (setup.alpha) {
            glStateCache.setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glStateCache.setBlendEnabled(true);
        } else if (setup.customBlend) {
            glStateCache.setBlendFunc(setup.blendSource, setup.blendDestination);
            glStateCache.setBlendEquation(setup.blendEquation);
            glStateCache.setBlendEnabled(true);
        }
    }

private:
    ScopedBlendSwitch saved_;
};

// Drawing into the work texture: its frame buffer bound (GL_FRAMEBUFFER_SRGB on for an sRGB format
// where the frame buffer does the transfer, off for one where it does not), the viewport and the
// projection over it, the modelview matrix the identity and blending off. The frame buffer, the
// sRGB enable, the viewport and blending come back.
class WorkPassTarget {
public:
    explicit WorkPassTarget(const Setup& setup)
        : srgb_(Capability::FramebufferSrgb, Ky::isSrgbFormat(setup.format)
                                                 ? hasSrgbFramebuffer()
                                                 : glStateCache.isFramebufferSrgbEnabled()),
          framebuffer_(setup.frameBuffer->id()), viewport_({0, 0, setup.size, setup.size}),
          blend_(Capability::Blend, false) {
        loadProjection(0, setup.size, 0, setup.size);
        glLoadIdentity();
    }

private:
    ScopedCapability srgb_;
    ScopedFramebuffer framebuffer_;
    ScopedViewport viewport_;
    ScopedCapability blend_;
};

// Depth test, face culling and scissor test off.
class PassCapabilities {
public:
    PassCapabilities()
        : depthTest_(Capability::DepthTest, false), cullFace_(Capability::CullFace, false),
          scissorTest_(Capability::ScissorTest, false) {}

private:
    ScopedCapability depthTest_;
    ScopedCapability cullFace_;
    ScopedCapability scissorTest_;
};

// rect's texture coordinates of the columns x0 .. x1 and rows y0 .. y1.
Span columnsOf(const BlurRect& rect, double x0, double x1) {
    return {(x0 - rect.x) / rect.width, (x1 - rect.x) / rect.width};
}

Span rowsOf(const BlurRect& rect, double y0, double y1) {
    return {(y0 - rect.y) / rect.height, (y1 - rect.y) / rect.height};
}

// Whether the 2D texture bound on the active unit lies texel for pixel under rect, its level 0 of
// rect's size, filtered linearly both ways and with its edges clamped: then reading its whole
// texels gives what its linear filtering gives.
bool liesTexelForPixel(const BlurRect& rect) {
    GLint width = 0;
    GLint height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    if (width != rect.width || height != rect.height)
        return false;
    for (const GLenum name :
         {GLenum(GL_TEXTURE_MIN_FILTER), GLenum(GL_TEXTURE_MAG_FILTER), GLenum(GL_TEXTURE_WRAP_S),
          GLenum(GL_TEXTURE_WRAP_T)}) {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        const bool filter = name == GL_TEXTURE_MIN_FILTER || name == GL_TEXTURE_MAG_FILTER;
        if (value != (filter ? GL_LINEAR : GL_CLAMP_TO_EDGE))
            return false;
    }
    return true;
}

// The texel pass for the kernel when the source (bound on the active unit) lies texel for pixel
// under rect and the pass program exists, with its texels and weights set (it is left current);
// else null.
Ky::Program* texelPassFor(const Setup& setup, const BlurRect& rect, const BlurKernel& kernel,
                          float interval) {
    const TexelKernel texels = texelKernel(kernel, interval);
    if (texels.count == 0 || !liesTexelForPixel(rect))
        return nullptr;
    Ky::Program* program = setup.shaders.texelProgram(texels.count);
    if (program == nullptr)
        return nullptr;
    float offsets[maxBlurTexels];
    for (int i = 0; i < texels.count; ++i)
        offsets[i] = float(texels.offsets[i]);
    glStateCache.useProgram(program->id());
    glUniform1fv(program->uniformLocation("offsets", true), texels.count, offsets);
    glUniform1fv(program->uniformLocation("weights", true), texels.count, texels.weights);
    glUniform1f(program->uniformLocation("step", true), 1.0f / float(rect.width));
    return program;
}

// While alive the source, a linearly filtered texture lying texel for pixel, is sampled nearest:
// read at texel centres it gives the same texels, and nearest sampling is the cheaper. Its
// filtering is linear again afterwards. Uses unit 0 to reach the texture.
class NearestSampling {
public:
    explicit NearestSampling(std::uint32_t source) : source_(source) { filter(GL_NEAREST); }
    ~NearestSampling() { filter(GL_LINEAR); }
    NearestSampling(const NearestSampling&) = delete;
    NearestSampling& operator=(const NearestSampling&) = delete;

private:
    void filter(GLint mode) const {
        glStateCache.setActiveTexture(0);
        glStateCache.bindTexture2d(source_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mode);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mode);
    }

    std::uint32_t source_;
};

} // namespace

BlurRect drawingRegion(const BlurRect& rect) {
    const GlStateCache::Box box =
        glStateCache.isScissorTestEnabled() ? glStateCache.currentScissor() : glStateCache.viewport;
    return intersect(rect, {box.x, box.y, box.width, box.height});
}

void uploadWeights(BlurShaders& shaders, const BlurKernel& kernel) {
    if (kernel.taps < 1)
        return;
    const int index = kernel.taps - 1;
    for (Ky::Program* program :
         {shaders.programs[index].get(), shaders.secondPrograms[index].get()}) {
        if (program == nullptr)
            continue;
        ScopedProgram current(program->id());
        glUniform1fv(program->uniformLocation("coefficients", true), kernel.taps + 1,
                     kernel.weights);
    }
}

void copy(const Setup& setup, std::uint32_t source, const BlurRect& rect) {
    FlatDrawingState flat;
    Texture2dBindingsGuard bindings;
    ScopedActiveTexture unit(0);
    ScopedProgram program(setup.shaders.directProgram->id());
    glStateCache.bindTexture2d(source);
    PushedMatrices matrices;
    loadViewportProjection();
    OutputBlending blending(setup);
    drawQuad(rect.x, rect.y, double(rect.x) + rect.width, double(rect.y) + rect.height, {0, 1},
             {0, 1});
}

void blur2d(const Setup& setup, std::uint32_t source, const BlurRect& rect, const BlurRect& region,
            const BlurKernel& kernel, float interval, const Mixing& mixing) {
    const double size = setup.size;
    const std::int32_t margin = blurMargin(kernel.taps, interval, setup.size);
    Ky::Program& pass = *setup.shaders.programs[kernel.taps - 1];
    Ky::Program* mixer = mixing.kind == Mixing::Kind::None
                             ? nullptr
                             : setup.shaders.secondPrograms[kernel.taps - 1].get();
    const std::uint32_t work = setup.workTexture->id();
    const double horizontalStep = double(interval) / rect.width;

    PassCapabilities capabilities;
    Texture2dBindingsGuard bindings;
    ScopedActiveTexture unit(0);
    ScopedProgram program(pass.id());
    PushedMatrices matrices;
    glStateCache.bindTexture2dAtUnit(0, source);
    // Where the source lies texel for pixel, the horizontal pass reads each texel once.
    Ky::Program* texelPass = texelPassFor(setup, rect, kernel, interval);
    std::optional<NearestSampling> nearest;
    if (texelPass != nullptr)
        nearest.emplace(source);
    glStateCache.useProgram(pass.id());
    if (mixer != nullptr) {
        // The source stays on unit 0 for both passes, the work texture on unit 1 for the mixing.
        setInterval(pass, horizontalStep, 0);
        glStateCache.useProgram(mixer->id());
        setInterval(*mixer, 0, interval / size);
        if (mixing.kind == Mixing::Kind::Opacity) {
            glUniform1f(mixer->uniformLocation("source_opacity", true), mixing.opacity);
        } else {
            glUniform2fv(mixer->uniformLocation("focus", true), 1, mixing.focus);
            glUniform1f(mixer->uniformLocation("focus_radius", true), mixing.focusRadiusSquared);
        }
        glStateCache.bindTexture2dAtUnit(0, source);
        glStateCache.bindTexture2dAtUnit(1, work);
    }

    forEachBlurTile(
        region, rect.x, rect.y, setup.size, setup.size - 2 * margin, [&](const BlurRect& tile) {
            const double right = double(tile.x) + tile.width;
            const double top = double(tile.y) + tile.height;
            if (texelPass != nullptr) {
                glStateCache.useProgram(texelPass->id());
            } else {
                glStateCache.useProgram(pass.id());
                if (mixer == nullptr)
                    setInterval(pass, horizontalStep, 0);
            }
            if (mixer == nullptr)
                glStateCache.bindTexture2dAtUnit(0, source);
            {
                WorkPassTarget target(setup);
                drawQuad(0, 0, tile.width, tile.height + 2.0 * margin,
                         columnsOf(rect, tile.x, right),
                         rowsOf(rect, double(tile.y) - margin, top + margin));
            }
            OutputBlending blending(setup);
            loadViewportProjection();
            const Span workColumns{0, tile.width / size};
            const Span workRows{margin / size, (tile.height + margin) / size};
            if (mixer != nullptr) {
                glStateCache.useProgram(mixer->id());
                drawQuadTwoSets(tile.x, tile.y, right, top, workColumns, workRows,
                                columnsOf(rect, tile.x, right), rowsOf(rect, tile.y, top));
            } else {
                glStateCache.useProgram(pass.id());
                setInterval(pass, 0, interval / size);
                glStateCache.bindTexture2dAtUnit(0, work);
                drawQuad(tile.x, tile.y, right, top, workColumns, workRows);
            }
        });
}

void directional(const Setup& setup, std::uint32_t source, const BlurRect& rect,
                 const BlurRect& region, const BlurKernel& kernel, const float interval[2]) {
    Ky::Program& pass = *setup.shaders.programs[kernel.taps - 1];
    PassCapabilities capabilities;
    Texture2dBindingsGuard bindings;
    ScopedActiveTexture unit(0);
    ScopedProgram program(pass.id());
    setInterval(pass, double(interval[0]) / rect.width, double(interval[1]) / rect.height);
    glStateCache.bindTexture2d(source);
    PushedMatrices matrices;
    loadViewportProjection();
    OutputBlending blending(setup);
    const double right = double(region.x) + region.width;
    const double top = double(region.y) + region.height;
    drawQuad(region.x, region.y, right, top, columnsOf(rect, region.x, right),
             rowsOf(rect, region.y, top));
}

void copyCubeFace(const Setup& setup, std::uint32_t source, std::uint32_t face) {
    FaceFrame frame;
    if (!faceFrame(face, frame))
        return;
    FlatDrawingState flat;
    TextureCubeBindingsGuard bindings;
    ScopedActiveTexture unit(0);
    ScopedProgram program(setup.shaders.directProgram->id());
    glStateCache.bindTextureCube(source);
    PushedMatrices matrices;
    loadProjection(0, 1, 0, 1);
    // The face's texel (s, t) lands at (1 - s, 1 - t): its own orientation in the target.
    glTranslatef(1, 1, 0);
    glScalef(-1, -1, 1);
    drawFaceQuad(1, 1, frame, {0, 1}, {0, 1});
}

void blurCubeFace(const Setup& setup, std::uint32_t source, std::uint32_t face,
                  const BlurKernel& kernel, float interval) {
    const double width = glStateCache.viewport.width;
    const double height = glStateCache.viewport.height;
    const double size = setup.size;
    const std::int32_t margin = blurMargin(kernel.taps, interval, setup.size);
    FaceFrame frame;
    faceFrame(face, frame);
    Ky::Program& sampling = *setup.shaders.secondPrograms[kernel.taps - 1];
    Ky::Program& vertical = *setup.shaders.programs[kernel.taps - 1];

    PassCapabilities capabilities;
    Texture2dBindingsGuard bindings2d;
    TextureCubeBindingsGuard bindingsCube;
    ScopedActiveTexture unit(0);
    ScopedProgram program(sampling.id());
    const double step = interval / width;
    glUniform3f(sampling.uniformLocation("interval", true), float(frame.u[0] * step),
                float(frame.u[1] * step), float(frame.u[2] * step));
    glStateCache.useProgram(vertical.id());
    setInterval(vertical, 0, interval / size);
    glStateCache.bindTextureCube(source);
    glStateCache.bindTexture2d(setup.workTexture->id());
    PushedMatrices matrices;

    const BlurRect viewport{0, 0, glStateCache.viewport.width, glStateCache.viewport.height};
    forEachBlurTile(viewport, 0, 0, setup.size, setup.size - 2 * margin, [&](const BlurRect& tile) {
        const double right = double(tile.x) + tile.width;
        const double top = double(tile.y) + tile.height;
        glStateCache.useProgram(sampling.id());
        {
            WorkPassTarget target(setup);
            drawFaceQuad(tile.width, tile.height + 2.0 * margin, frame,
                         {tile.x / width, right / width},
                         {(tile.y - margin) / height, (top + margin) / height});
        }
        glStateCache.useProgram(vertical.id());
        loadProjection(0, width, 0, height);
        glLoadIdentity();
        glTranslated(width, height, 0);
        glScalef(-1, -1, 1);
        drawQuad(tile.x, tile.y, right, top, {0, tile.width / size},
                 {margin / size, (tile.height + margin) / size});
    });
}

} // namespace Kyed::Effect::Util::BlurDrawing
