#pragma once
// The implementation limits of the current OpenGL context. initGlContext (gfx/gl_context.h) writes
// them once per start of the graphics layer; they are zero before that (glMaxAnisotropy 1.0). Code
// without a context poses as the reference driver's limits (Ky::ReferenceDriverPose).
// Loops over texture units, vertex attributes and lights run below glTextureUnitCount,
// glVertexAttribCount and glLightCount, which are bounded by the sizes of the state cache's
// per-unit, per-attribute and per-light arrays.

#include <cstdint>

// Per-unit arrays of the state cache have this many entries.
constexpr unsigned glMaxTextureUnits = 8;
// Per-attribute arrays (and the attribute mask) have this many entries.
constexpr unsigned glMaxVertexAttribs = 32;
// Per-light arrays have this many entries.
constexpr unsigned glMaxLights = 8;

// The larger of GL_MAX_TEXTURE_COORDS and GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, at most 8.
extern unsigned glTextureUnitCount;
// GL_MAX_VERTEX_ATTRIBS, at most 32; 0 below OpenGL 2.0.
extern unsigned glVertexAttribCount;
// GL_MAX_LIGHTS, at most 8.
extern unsigned glLightCount;
// GL_STENCIL_BITS of the window's frame buffer.
extern unsigned glStencilBits;
// GL_SAMPLES of the window's frame buffer when it is multisampled (GL_ARB_multisample and a
// non-zero GL_SAMPLE_BUFFERS), else 0; setGlSampleCount overwrites it.
extern std::int32_t glSampleCount;
// The OpenGL 2.0 shader limits; 0 below OpenGL 2.0.
extern unsigned glMaxVertexTextureImageUnits;
extern unsigned glMaxVertexUniformComponents;
extern unsigned glMaxFragmentUniformComponents;
extern unsigned glMaxVaryingFloats;
// GL_MAX_COLOR_ATTACHMENTS_EXT; 0 without frame buffer objects.
extern unsigned glMaxColorAttachments;
// GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT; 1.0 without GL_EXT_texture_filter_anisotropic.
extern float glMaxAnisotropy;
// The depths of the three matrix stacks.
extern unsigned glMaxProjectionStackDepth;
extern unsigned glMaxModelviewStackDepth;
extern unsigned glMaxTextureStackDepth;

void setGlSampleCount(std::int32_t count);
