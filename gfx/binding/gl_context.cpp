#include "gfx/binding/gl_context.h"

#include "gfx/binding/gl_features.h"
#include "gfx/binding/gl_limits.h"
#include "gfx/state/gl_state_cache.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace Ky {

namespace {

// A count as the driver reports it, taken as an unsigned number.
unsigned count(GLint value) {
    return static_cast<unsigned>(value);
}

unsigned capped(GLint value, unsigned bound) {
    return std::min(count(value), bound);
}

// The process-wide limits, constant-initialised.
GlLimits storedLimits;

void clearUnreadBindings(GlStateCache& cache) {
    std::fill(std::begin(cache.bufferBindings), std::end(cache.bufferBindings), 0u);
    cache.drawFramebuffer = 0;
    cache.readFramebuffer = 0;
    cache.program = 0;
    std::fill(std::begin(cache.vertexAttribDivisors), std::end(cache.vertexAttribDivisors),
              std::uint16_t(0));
}

} // namespace

GlLimits readGlLimits(const GlIntegerQuery& integer, const GlFloatQuery& real,
                      std::int32_t sampleCount) {
    GlLimits limits;
    limits.sampleCount = sampleCount;
    limits.stencilBits = count(integer(GL_STENCIL_BITS));

    // GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS is unanswered below OpenGL 2.0 and counts as 0 there.
    const unsigned coordinateSets = count(integer(GL_MAX_TEXTURE_COORDS));
    const unsigned imageUnits = count(integer(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS));
    limits.textureUnitCount = std::min(std::max(coordinateSets, imageUnits), glMaxTextureUnits);

    if (glVersion().atLeast(2, 0)) {
        limits.vertexAttribCount = capped(integer(GL_MAX_VERTEX_ATTRIBS), glMaxVertexAttribs);
        limits.maxVertexTextureImageUnits = count(integer(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS));
        limits.maxVertexUniformComponents = count(integer(GL_MAX_VERTEX_UNIFORM_COMPONENTS));
        limits.maxFragmentUniformComponents = count(integer(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS));
        limits.maxVaryingFloats = count(integer(GL_MAX_VARYING_FLOATS));
    }
    if (hasFramebufferObjects())
        limits.maxColorAttachments = count(integer(GL_MAX_COLOR_ATTACHMENTS_EXT));
    if (hasGlExtension(GlExtension::ExtTextureFilterAnisotropic))
        limits.maxAnisotropy = real(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT);
    if (hasGlExtension(GlExtension::ArbMultisample) && integer(GL_SAMPLE_BUFFERS) != 0)
        limits.sampleCount = integer(GL_SAMPLES);

    limits.lightCount = capped(integer(GL_MAX_LIGHTS), glMaxLights);
    limits.maxProjectionStackDepth = count(integer(GL_MAX_PROJECTION_STACK_DEPTH));
    limits.maxModelviewStackDepth = count(integer(GL_MAX_MODELVIEW_STACK_DEPTH));
    limits.maxTextureStackDepth = count(integer(GL_MAX_TEXTURE_STACK_DEPTH));
    limits.maxTextureSize = count(integer(GL_MAX_TEXTURE_SIZE));
    limits.maxCubeMapTextureSize = count(integer(GL_MAX_CUBE_MAP_TEXTURE_SIZE));
    if (hasFramebufferObjects())
        limits.maxRenderbufferSize = count(integer(GL_MAX_RENDERBUFFER_SIZE_EXT));
    limits.maxTexture3dSize = count(integer(GL_MAX_3D_TEXTURE_SIZE));
    return limits;
}

GLint queryGlInteger(GLenum name) {
    // A name the context does not know leaves the value untouched (and sets GL_INVALID_ENUM,
    // which nobody queries).
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

GLfloat queryGlFloat(GLenum name) {
    GLfloat value = 0.0f;
    glGetFloatv(name, &value);
    return value;
}

const GlLimits& glLimits() {
    return storedLimits;
}

void exchangeGlLimits(GlLimits& limits) {
    std::swap(storedLimits, limits);
}

void storeGlLimits(const GlLimits& limits) {
    storedLimits = limits;
}

} // namespace Ky

void setGlSampleCount(std::int32_t count) {
    Ky::storedLimits.sampleCount = count;
}

void initGlContext() {
    if (glVersion() < Ky::GlVersionNumber{1, 3, 0})
        throw std::runtime_error("Ky: OpenGL version 1.3 or greater required");

    Ky::storeGlLimits(
        Ky::readGlLimits(Ky::queryGlInteger, Ky::queryGlFloat, Ky::glLimits().sampleCount));

    // readAll reads the buffer and frame-buffer bindings, the program and the divisors only where
    // the context has them; elsewhere the cache must hold 0, whatever an earlier context left
    // there. These are plain writes to the record: the context may lack the functions to bind.
    Ky::clearUnreadBindings(glStateCache);

    if (hasGlExtension(Ky::GlExtension::ArbSeamlessCubeMap))
        glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);

    glStateCache.readAll();
}

void shutdownGlContext() {}
