#pragma once
// Taking over a freshly current OpenGL context: the version check, the implementation limits and
// the first fill of the GL state cache.

#include "gfx/binding/gl_api.h"

#include <cstdint>
#include <functional>

namespace Ky {

// The implementation limits of an OpenGL context. Loops over texture units, vertex attributes
// and lights run below textureUnitCount, vertexAttribCount and lightCount, which are bounded by
// the array sizes of gfx/binding/gl_limits.h.
struct GlLimits {
    // The larger of GL_MAX_TEXTURE_COORDS and GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, at most 8.
    unsigned textureUnitCount = 0;
    // GL_MAX_VERTEX_ATTRIBS, at most 32; 0 below OpenGL 2.0.
    unsigned vertexAttribCount = 0;
    // GL_MAX_LIGHTS, at most 8.
    unsigned lightCount = 0;
    // GL_STENCIL_BITS of the window's frame buffer.
    unsigned stencilBits = 0;
    // GL_SAMPLES of the window's frame buffer when it is multisampled (GL_ARB_multisample and a
    // non-zero GL_SAMPLE_BUFFERS), else 0; setGlSampleCount overwrites it.
    std::int32_t sampleCount = 0;
    // The OpenGL 2.0 shader limits; 0 below OpenGL 2.0.
    unsigned maxVertexTextureImageUnits = 0;
    unsigned maxVertexUniformComponents = 0;
    unsigned maxFragmentUniformComponents = 0;
    unsigned maxVaryingFloats = 0;
    // GL_MAX_COLOR_ATTACHMENTS_EXT; 0 without frame buffer objects.
    unsigned maxColorAttachments = 0;
    // GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT; 1.0 without GL_EXT_texture_filter_anisotropic.
    float maxAnisotropy = 1.0f;
    // The depths of the three matrix stacks.
    unsigned maxProjectionStackDepth = 0;
    unsigned maxModelviewStackDepth = 0;
    unsigned maxTextureStackDepth = 0;
    // The largest side of a texture (GL_MAX_TEXTURE_SIZE), of a cube-map face
    // (GL_MAX_CUBE_MAP_TEXTURE_SIZE), of a render buffer (GL_MAX_RENDERBUFFER_SIZE_EXT; 0
    // without frame buffer objects) and of a 3D texture (GL_MAX_3D_TEXTURE_SIZE). Makers of
    // textures and render targets clamp requested sizes to them; 0 means unknown, which clamps
    // nothing.
    unsigned maxTextureSize = 0;
    unsigned maxCubeMapTextureSize = 0;
    unsigned maxRenderbufferSize = 0;
    unsigned maxTexture3dSize = 0;
};

// The limits of the current context: the process-wide record that initGlContext writes once per
// start of the graphics layer; all zero before that (maxAnisotropy 1.0). Code without a context
// poses as the reference driver's limits (Ky::ReferenceDriverPose).
const GlLimits& glLimits();

// Answers glGetIntegerv or glGetFloatv for one name; 0 for a name the context does not answer.
using GlIntegerQuery = std::function<GLint(GLenum name)>;
using GlFloatQuery = std::function<GLfloat(GLenum name)>;

// Reads the limits through the two queries, asking only what the OpenGL version and the features
// (gfx/binding/gl_features.h) allow, in the order of the context initialisation; the counts that
// bound loops are capped at the array sizes of gfx/binding/gl_limits.h (as unsigned numbers).
// `sampleCount` is kept when the window's frame buffer is not multisampled.
GlLimits readGlLimits(const GlIntegerQuery& integer, const GlFloatQuery& real,
                      std::int32_t sampleCount);

// The queries of the current context.
GLint queryGlInteger(GLenum name);
GLfloat queryGlFloat(GLenum name);

// Replaces the process-wide limits.
void storeGlLimits(const GlLimits& limits);
// Swaps the process-wide limits with `limits`: they take its values and it takes theirs, so that a
// second exchange with the same record puts the first values back.
void exchangeGlLimits(GlLimits& limits);

} // namespace Ky

// Overwrites the sample count of the process-wide limits.
void setGlSampleCount(std::int32_t count);

// Refuses a context below OpenGL 1.3 (std::runtime_error "Ky: OpenGL version 1.3 or greater
// required", before anything else is read); reads the limits; enables seamless cube-map filtering
// where offered; fills glStateCache from the context.
void initGlContext();
// The counterpart of initGlContext; there is nothing to undo.
void shutdownGlContext();
