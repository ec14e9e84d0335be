/*
 * Answers each request for a uniform by uploading a fixed constant to the given location. The
 * glUniform calls act on whatever program is current, so the program must be in use before a
 * method here is called. Nothing is stored between calls, so the order of the calls does not
 * matter. The number of components in each upload must match the uniform's type in the shader, or
 * GL reports an error and leaves the value as it was.
 */
#include "effect/shader/default_uniform_provider.h"

#include "effect/core/math/matrix4.h"
#include "effect/shader/scene_matrices.h"
#include "gfx/binding/gl_api.h"

namespace Kyed::Effect::ShaderBank {

namespace {

// A location of all one bits turns into -1 in the cast, which GL ignores silently. GL_FALSE asks
// for no transposition, which makes no difference to an identity matrix.
void setIdentity4(std::uint32_t location) {
    glUniformMatrix4fv(GLint(location), 1, GL_FALSE, identityMatrix4.data());
}

} // namespace

void DefaultUniformProvider::frontColor(std::uint32_t location) {
    glUniform4f(GLint(location), 1, 1, 1, 1);
}
// Forwards the location as it is, so the uniform must take the four floats that frontColor writes.
void DefaultUniformProvider::backColor(std::uint32_t location) {
    frontColor(location);
}
void DefaultUniformProvider::frontSpecular(std::uint32_t location) {
    glUniform3f(GLint(location), 1, 1, 1);
}
void DefaultUniformProvider::backSpecular(std::uint32_t location) {
    frontSpecular(location);
}
void DefaultUniformProvider::frontShininess(std::uint32_t location) {
    glUniform1f(GLint(location), 1);
}
void DefaultUniformProvider::backShininess(std::uint32_t location) {
    frontShininess(location);
}
void DefaultUniformProvider::emission(std::uint32_t location) {
    glUniform3f(GLint(location), 0, 0, 0);
}
// Writes its own zeros instead of calling emission, so overriding emission leaves the ambient
// value black.
void DefaultUniformProvider::ambientColor(std::uint32_t location) {
    glUniform3f(GLint(location), 0, 0, 0);
}
void DefaultUniformProvider::bumpScale(std::uint32_t location) {
    glUniform1f(GLint(location), 1);
}
void DefaultUniformProvider::ambientMapScale(std::uint32_t location) {
    glUniform3f(GLint(location), 1, 1, 1);
}
void DefaultUniformProvider::reflectivity(std::uint32_t location) {
    glUniform1f(GLint(location), 0.5f);
}
void DefaultUniformProvider::reflectionTint(std::uint32_t location) {
    frontColor(location);
}
void DefaultUniformProvider::refractivity(std::uint32_t location) {
    glUniform1f(GLint(location), 0.5f);
}
void DefaultUniformProvider::refractionRatio(std::uint32_t location) {
    glUniform1f(GLint(location), 1);
}
void DefaultUniformProvider::refractionTint(std::uint32_t location) {
    frontColor(location);
}
void DefaultUniformProvider::alphaTest(std::uint32_t location) {
    glUniform1f(GLint(location), 0.5f);
}
// White is written here directly, not through frontColor, so a provider that overrides the
// material colour does not tint the fog.
void DefaultUniformProvider::fogColor(std::uint32_t location) {
    glUniform4f(GLint(location), 1, 1, 1, 1);
}
void DefaultUniformProvider::fogDensity(std::uint32_t location) {
    glUniform1f(GLint(location), 1);
}
void DefaultUniformProvider::fogOffset(std::uint32_t location) {
    glUniform1f(GLint(location), 0);
}
void DefaultUniformProvider::normalScale(std::uint32_t location) {
    glUniform1f(GLint(location), 1);
}
// Uploaded as a float, so the shader must declare a float, not an int or a bool.
void DefaultUniformProvider::mirror(std::uint32_t location) {
    glUniform1f(GLint(location), 1);
}
void DefaultUniformProvider::modelview(std::uint32_t location) {
    setIdentity4(location);
}
void DefaultUniformProvider::projection(std::uint32_t location) {
    setIdentity4(location);
}
void DefaultUniformProvider::modelviewProjection(std::uint32_t location) {
    setIdentity4(location);
}
// The one matrix here with nine values: it needs a mat3 uniform and cannot go through
// setIdentity4.
void DefaultUniformProvider::normalMatrix(std::uint32_t location) {
    glUniformMatrix3fv(GLint(location), 1, GL_FALSE, Util::identityMatrix3);
}
void DefaultUniformProvider::viewMatrix(std::uint32_t location) {
    setIdentity4(location);
}
void DefaultUniformProvider::inverseView(std::uint32_t location) {
    setIdentity4(location);
}
void DefaultUniformProvider::modelMatrix(std::uint32_t location) {
    setIdentity4(location);
}

} // namespace Kyed::Effect::ShaderBank
