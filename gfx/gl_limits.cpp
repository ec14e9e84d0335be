/*
 * Holds the limits of the context as plain globals without locking. A loop bounded by one of the
 * counts makes no pass until a value has been written.
 */
#include "gfx/gl_limits.h"

unsigned glTextureUnitCount = 0;
unsigned glVertexAttribCount = 0;
unsigned glLightCount = 0;
unsigned glStencilBits = 0;
std::int32_t glSampleCount = 0;
unsigned glMaxVertexTextureImageUnits = 0;
unsigned glMaxVertexUniformComponents = 0;
unsigned glMaxFragmentUniformComponents = 0;
unsigned glMaxVaryingFloats = 0;
unsigned glMaxColorAttachments = 0;
float glMaxAnisotropy = 1.0f;
unsigned glMaxProjectionStackDepth = 0;
unsigned glMaxModelviewStackDepth = 0;
unsigned glMaxTextureStackDepth = 0;

void setGlSampleCount(std::int32_t count) {
    glSampleCount = count;
}
