#include "player/render/srgb_framebuffer.h"

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_context.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/hw_buffer.h"
#include "gfx/objects/render_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/shaders/link_program.h"
#include "gfx/shaders/program.h"
#include "gfx/shaders/shader.h"
#include "gfx/state/gl_state_cache.h"

#include <stdexcept>
#include <string>

namespace Kyed {

namespace {

// Both programs share it: the quad's vertices carry clip-space x, y and texture s, t.
const char* const vertexSource = "#version 120\n"
                                 "attribute vec4 a_position;\n"
                                 "varying vec2 v_tex_coord;\n"
                                 "void main() {\n"
                                 "    v_tex_coord = a_position.zw;\n"
                                 "    gl_Position = vec4(a_position.xy, 0.0, 1.0);\n"
                                 "}\n";

// For an sRGB frame buffer: the hardware decodes on sampling and encodes on writing.
const char* const copySource = "#version 120\n"
                               "uniform sampler2D image;\n"
                               "varying vec2 v_tex_coord;\n"
                               "void main() {\n"
                               "    gl_FragColor = texture2D(image, v_tex_coord);\n"
                               "}\n";

// The linear-to-sRGB transfer of every channel, alpha included. The power is taken of a value
// clamped at 0, so that a negative input (a floating-point texture can hold one) takes the linear
// branch instead of turning into NaN.
const char* const transferSource =
    "#version 120\n"
    "uniform sampler2D image;\n"
    "varying vec2 v_tex_coord;\n"
    "void main() {\n"
    "    vec4 c = texture2D(image, v_tex_coord);\n"
    "    vec4 linearPart = vec4(lessThanEqual(c, vec4(.0031308)));\n"
    "    vec4 powerPart = vec4(greaterThan(c, vec4(.0031308)));\n"
    "    gl_FragColor = linearPart * (c * 12.92)\n"
    "                 + powerPart * (1.055 * pow(max(c, vec4(0.0)), vec4(.41666)) - 0.055);\n"
    "}\n";

// Four vertices of (x, y, s, t) covering the viewport.
const float quadVertices[16] = {
    -1.0f, -1.0f, 0.0f, 0.0f, //
    1.0f,  -1.0f, 1.0f, 0.0f, //
    1.0f,  1.0f,  1.0f, 1.0f, //
    -1.0f, 1.0f,  0.0f, 1.0f, //
};

std::shared_ptr<Ky::Shader> compiledShader(std::uint32_t type, const char* source) {
    std::shared_ptr<Ky::Shader> shader = Ky::Shader::create(type);
    if (shader) {
        shader->setSource(source);
        shader->compile();
    }
    return shader;
}

// Without an sRGB frame buffer the frame is stored in the most precise linear format available,
// so the transfer does not band the dark tones.
std::uint32_t textureFormat(bool srgbFramebuffer) {
    if (srgbFramebuffer)
        return GL_SRGB_ALPHA;
    if (hasGlExtension(Ky::GlExtension::ExtPackedFloat))
        return GL_R11F_G11F_B10F_EXT;
    if (hasGlExtension(Ky::GlExtension::ArbTextureFloat))
        return GL_RGB16F_ARB;
    return GL_RGBA;
}

void throwIfIncomplete(const Ky::FrameBuffer& frameBuffer) {
    if (!frameBuffer.isComplete())
        throw std::runtime_error(std::string("srgbframebuffer: ") +
                                 Ky::FrameBuffer::statusText(frameBuffer.status()));
}

std::shared_ptr<Ky::FrameBuffer> createFrameBuffer() {
    std::shared_ptr<Ky::FrameBuffer> frameBuffer = Ky::FrameBuffer::create();
    if (!frameBuffer)
        throw std::runtime_error("srgbframebuffer: failed to create frame buffer object");
    return frameBuffer;
}

} // namespace

SrgbFramebuffer::SrgbFramebuffer() = default;

// The members are declared so that the texture goes first, then the resolve frame buffer, the
// frame buffer, the quad and the program.
SrgbFramebuffer::~SrgbFramebuffer() = default;

void SrgbFramebuffer::prepare(std::int32_t width, std::int32_t height) {
    // The stage needs frame buffer objects and GLSL 1.20 whichever program it runs.
    if (glVersion() < Ky::GlVersionNumber{2, 1, 0} || !hasFramebufferObjects())
        return;
    // A minimised window has no area to draw into: the frame goes nowhere until it has one.
    if (width <= 0 || height <= 0) {
        release();
        return;
    }
    const bool srgbFramebuffer = hasSrgbFramebuffer();
    // Without sRGB textures the nodes already hand over sRGB-encoded colours: a frame drawn at a
    // size of its own is then only rescaled, never encoded a second time.
    if (!program_ || program_->id() == 0)
        makeProgram(srgbFramebuffer || !hasSrgbTextures());
    if (!quad_ || quad_->id() == 0)
        makeQuad();
    const std::int32_t windowSamples = Ky::glLimits().sampleCount;
    if (ready_ && samples_ == windowSamples && texture_ && texture_->width() == width &&
        texture_->height() == height)
        return;
    release();
    makeBuffers(width, height, windowSamples, srgbFramebuffer);
}

bool SrgbFramebuffer::isReady() const {
    return ready_;
}

void SrgbFramebuffer::bind() {
    if (!ready_)
        return;
    glStateCache.bindFramebuffer(frameBuffer_->id());
    glStateCache.setScissorTestEnabled(false);
    const Ky::FrameBuffer::Attachment& color = frameBuffer_->attachment(0);
    if (color.texture)
        glStateCache.setViewport(0, 0, color.texture->width(), color.texture->height());
    else
        glStateCache.setViewport(0, 0, color.renderBuffer->width(), color.renderBuffer->height());
    if (hasSrgbFramebuffer())
        glStateCache.setFramebufferSrgbEnabled(true);
}

void SrgbFramebuffer::finish() {
    if (!ready_)
        return;
    if (resolveFrameBuffer_)
        resolve();

    const std::uint32_t previousProgram = glStateCache.program;
    const std::uint32_t previousArrayBuffer =
        glStateCache.bufferBindingOf(GlStateCache::BufferTarget::ArrayBuffer);
    const std::uint32_t previousUnit = glStateCache.activeTexture;
    const std::uint32_t previousTexture =
        glStateCache.textureBindingAtUnit(0, GlStateCache::TextureTarget::Texture2d);
    const bool hasPosition = positionLocation_ >= 0;
    const std::uint32_t position = hasPosition ? std::uint32_t(positionLocation_) : 0;
    const bool previousArrayEnabled =
        hasPosition && glStateCache.isVertexAttribArrayEnabled(position);
    const bool previousDepthTest = glStateCache.isDepthTestEnabled();
    const bool previousCullFace = glStateCache.isCullFaceEnabled();

    glStateCache.useProgram(program_->id());
    glStateCache.bindArrayBuffer(quad_->id());
    glStateCache.setActiveTexture(0);
    glStateCache.bindTexture2d(texture_->id());
    if (hasPosition)
        glStateCache.setVertexAttribArrayEnabled(position, true);
    glStateCache.setDepthTestEnabled(false);
    glStateCache.setCullFaceEnabled(false);

    if (hasPosition)
        glVertexAttribPointer(position, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(GL_QUADS, 0, 4);

    glStateCache.setCullFaceEnabled(previousCullFace);
    glStateCache.setDepthTestEnabled(previousDepthTest);
    if (hasPosition)
        glStateCache.setVertexAttribArrayEnabled(position, previousArrayEnabled);
    glStateCache.bindTexture2d(previousTexture);
    glStateCache.setActiveTexture(previousUnit);
    glStateCache.bindArrayBuffer(previousArrayBuffer);
    glStateCache.useProgram(previousProgram);
}

void SrgbFramebuffer::makeProgram(bool copyOnly) {
    const std::shared_ptr<Ky::Shader> shaders[2] = {
        compiledShader(GL_VERTEX_SHADER, vertexSource),
        compiledShader(GL_FRAGMENT_SHADER, copyOnly ? copySource : transferSource),
    };
    std::shared_ptr<Ky::Program> program = Ky::linkProgram(std::begin(shaders), std::end(shaders));
    program_ = program;
    positionLocation_ = program->attribLocation("a_position", false);

    const std::uint32_t previousProgram = glStateCache.program;
    glStateCache.useProgram(program->id());
    glUniform1i(program->uniformLocation("image", false), 0);
    glStateCache.useProgram(previousProgram);
}

void SrgbFramebuffer::makeQuad() {
    quad_ = Ky::HwBuffer::createWithData(GL_ARRAY_BUFFER, sizeof quadVertices, quadVertices,
                                         GL_STATIC_DRAW);
    if (!quad_)
        throw std::runtime_error("srgbframebuffer: failed to create vertex buffer");
}

void SrgbFramebuffer::release() {
    ready_ = false;
    samples_ = 0;
    texture_.reset();
    frameBuffer_.reset();
    resolveFrameBuffer_.reset();
}

void SrgbFramebuffer::makeBuffers(std::int32_t width, std::int32_t height,
                                  std::int32_t windowSamples, bool srgbFramebuffer) {
    const std::uint32_t format = textureFormat(srgbFramebuffer);

    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.minFilter = GL_LINEAR;
    params.magFilter = GL_LINEAR;
    params.wrapS = GL_CLAMP_TO_EDGE;
    params.wrapT = GL_CLAMP_TO_EDGE;
    texture_ = Ky::Texture::create2d(format, width, height, params, false);
    if (!texture_)
        throw std::runtime_error("srgbframebuffer: failed to create texture");

    // The largest sample count from the window's down to 1 that the driver gives exactly; the
    // resolve needs the blit.
    std::int32_t samples = 0;
    if (windowSamples > 0 && hasGlExtension(Ky::GlExtension::ExtFramebufferMultisample) &&
        hasGlExtension(Ky::GlExtension::ExtFramebufferBlit))
        samples = windowSamples;
    std::shared_ptr<Ky::RenderBuffer> multisampled;
    for (; samples > 0; --samples) {
        multisampled = Ky::RenderBuffer::create(format, width, height, samples);
        if (multisampled && multisampled->samples() == samples)
            break;
        multisampled.reset();
    }

    frameBuffer_ = createFrameBuffer();
    if (multisampled)
        frameBuffer_->attachColorRenderBuffer(0, multisampled);
    else
        frameBuffer_->attachColorTexture(0, texture_, 0, 0);

    if (hasGlExtension(Ky::GlExtension::ExtPackedDepthStencil)) {
        const std::shared_ptr<Ky::RenderBuffer> depthStencil =
            Ky::RenderBuffer::create(GL_DEPTH_STENCIL_EXT, width, height, samples);
        frameBuffer_->attachDepthRenderBuffer(depthStencil);
        frameBuffer_->attachStencilRenderBuffer(depthStencil);
    } else {
        frameBuffer_->attachDepthRenderBuffer(
            Ky::RenderBuffer::create(GL_DEPTH_COMPONENT, width, height, samples));
    }
    throwIfIncomplete(*frameBuffer_);

    if (samples > 0) {
        resolveFrameBuffer_ = createFrameBuffer();
        resolveFrameBuffer_->attachColorTexture(0, texture_, 0, 0);
        throwIfIncomplete(*resolveFrameBuffer_);
    }

    samples_ = windowSamples;
    ready_ = true;
}

void SrgbFramebuffer::resolve() {
    const std::uint32_t previousDraw = glStateCache.drawFramebuffer;
    const std::uint32_t previousRead = glStateCache.readFramebuffer;
    const bool previousScissorTest = glStateCache.isScissorTestEnabled();

    glStateCache.bindFramebuffer(resolveFrameBuffer_->id());
    glStateCache.bindReadFramebuffer(frameBuffer_->id());
    glStateCache.setScissorTestEnabled(false);
    const GLint width = texture_->width();
    const GLint height = texture_->height();
    glBlitFramebufferEXT(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);

    glStateCache.setScissorTestEnabled(previousScissorTest);
    // Binding for drawing binds for reading too, so the read binding comes back last.
    glStateCache.bindFramebuffer(previousDraw);
    glStateCache.bindReadFramebuffer(previousRead);
}

} // namespace Kyed
