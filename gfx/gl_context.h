#pragma once
// Taking over a freshly current OpenGL context: the version check, the implementation limits and
// the first fill of the GL state cache.

#include "gfx/gl_api.h"

#include <cstdint>
#include <functional>

namespace Ky {

// The values that initGlContext writes into the limits of gfx/gl_limits.h.
struct GlLimits {
    unsigned textureUnitCount = 0;
    unsigned vertexAttribCount = 0;
    unsigned lightCount = 0;
    unsigned stencilBits = 0;
    std::int32_t sampleCount = 0;
    unsigned maxVertexTextureImageUnits = 0;
    unsigned maxVertexUniformComponents = 0;
    unsigned maxFragmentUniformComponents = 0;
    unsigned maxVaryingFloats = 0;
    unsigned maxColorAttachments = 0;
    float maxAnisotropy = 1.0f;
    unsigned maxProjectionStackDepth = 0;
    unsigned maxModelviewStackDepth = 0;
    unsigned maxTextureStackDepth = 0;
};

// Answers glGetIntegerv or glGetFloatv for one name; 0 for a name the context does not answer.
using GlIntegerQuery = std::function<GLint(GLenum name)>;
using GlFloatQuery = std::function<GLfloat(GLenum name)>;

// Reads the limits through the two queries, asking only what the OpenGL version and the features
// (gfx/gl_features.h) allow, in the order of the context initialisation; the counts that bound
// loops are capped at the array sizes of gfx/gl_limits.h (as unsigned numbers). `sampleCount` is
// kept when the window's frame buffer is not multisampled.
GlLimits readGlLimits(const GlIntegerQuery& integer, const GlFloatQuery& real,
                      std::int32_t sampleCount);

// The queries of the current context.
GLint queryGlInteger(GLenum name);
GLfloat queryGlFloat(GLenum name);

// Writes the limits of gfx/gl_limits.h.
void storeGlLimits(const GlLimits& limits);
// Swaps the limits of gfx/gl_limits.h with `limits`: they take its values and it takes theirs, so
// that a second exchange with the same record puts the first values back.
void exchangeGlLimits(GlLimits& limits);

} // namespace Ky

// Refuses a context below OpenGL 1.3 (std::runtime_error "Ky: OpenGL version 1.3 or greater
// required", before anything else is read); reads the limits; enables seamless cube-map filtering
// where offered; fills glStateCache from the context.
void initGlContext();
// The counterpart of initGlContext; there is nothing to undo.
void shutdownGlContext();
