/*
 * Hands the hex field's shader programs their uniforms and vertex attributes, one location at a
 * time. The uniform provider reads a material it holds by reference, so that material must outlive
 * it. Both attribute providers turn a start offset and a vertex layout into GL pointers through
 * pointAt. GL ties an attribute pointer to the array buffer bound at the moment it is set, so the
 * right buffer must be bound before they are called.
 */
#include "effect/nodes/generators/hex_field_providers.h"

#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"

namespace Kyed::Effect {

namespace {

// Seven floats: four of the shape point, then three of the normal, which is why normal() starts at
// float 4.
constexpr GLsizei meshStride = 7 * sizeof(float);
constexpr GLsizei frameStride = 5 * sizeof(float);

// Points the attribute at `size` floats from float `first` of the bound array buffer, advancing
// per vertex (divisor 0) or per instance (1).
std::uint32_t pointAt(std::uint32_t location, GLint size, GLsizei stride, std::uint64_t first,
                      std::uint16_t divisor = 0) {
    // Set even when it is 0, since a location last used per instance would otherwise keep its
    // divisor of 1.
    glStateCache.setVertexAttribDivisor(location, divisor);
    glStateCache.setVertexAttribArrayEnabled(location, true);
    // The start is counted in floats while GL wants bytes, so float 10 becomes byte 40.
    glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(first * sizeof(float)));
    return 1;
}

} // namespace

void HexFieldUniformProvider::frontColor(std::uint32_t location) {
    glUniform4fv(GLint(location), 1, material_.frontColor.data());
}

void HexFieldUniformProvider::frontSpecular(std::uint32_t location) {
    glUniform3f(GLint(location), material_.specular, material_.specular, material_.specular);
}

void HexFieldUniformProvider::frontShininess(std::uint32_t location) {
    glUniform1f(GLint(location), material_.shininess);
}

void HexFieldUniformProvider::emission(std::uint32_t location) {
    glUniform3f(GLint(location), material_.emission, material_.emission, material_.emission);
}

void HexFieldUniformProvider::unknownUniform(std::uint32_t code, std::uint32_t location) {
    switch (std::int32_t(code)) {
    case HexFieldCodes::columnHeight:
        glUniform1f(GLint(location), material_.columnHeight);
        break;
    case HexFieldCodes::colorMix:
        glUniform1f(GLint(location), material_.colorMix);
        break;
    case HexFieldCodes::colorMap:
        bindTexture2d(std::int32_t(location), material_.colorMap);
        break;
    case HexFieldCodes::depthMap:
        bindTexture2d(std::int32_t(location), material_.heights);
        break;
    // A code not listed here leaves its uniform untouched.
    default:
        break;
    }
}

std::uint32_t HexFieldAttribProvider::normal(std::uint32_t location) {
    return pointAt(location, 3, meshStride, meshStart_ + 4);
}

std::uint32_t HexFieldAttribProvider::unknownAttribute(std::uint32_t code,
                                                       std::uint32_t location) {
    switch (std::int32_t(code)) {
    case HexFieldCodes::vertexScale:
        return pointAt(location, 4, meshStride, meshStart_);
    case HexFieldCodes::texOffset:
        // Stride 0 means tightly packed, so each instance takes the next 16 bytes.
        return pointAt(location, 4, 0, instancesStart_, 1);
    default:
        return 0;
    }
}

std::uint32_t FrameAttribProvider::vertex(std::uint32_t location) {
    return pointAt(location, 2, frameStride, frameStart_);
}

std::uint32_t FrameAttribProvider::normal(std::uint32_t location) {
    return pointAt(location, 3, frameStride, frameStart_ + 2);
}

} // namespace Kyed::Effect
