#include "effect/shader/basic_uniform_provider.h"

#include "effect/core/math/matrix4.h"
#include "effect/core/math/matrix_inverses.h"
#include "effect/core/scene/scene_state.h"
#include "effect/shader/scene_matrices.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_context.h"
#include "gfx/objects/texture.h"
#include "gfx/state/gl_state_cache.h"

namespace Kyed::Effect::Util {

namespace {

void setMatrix4(std::uint32_t location, const float* matrix) {
    glUniformMatrix4fv(GLint(location), 1, GL_FALSE, matrix);
}

void setVec3(std::uint32_t location, const Kyen::Vec3& value) {
    glUniform3f(GLint(location), value.x, value.y, value.z);
}

void setFloat(std::uint32_t location, float value) {
    glUniform1f(GLint(location), value);
}

} // namespace

void BasicUniformProvider::bindTexture(std::int32_t location,
                                       const std::shared_ptr<Ky::Texture>& texture) {
    if (!texture || texture->id() == 0)
        return;
    const int unit = glStateCache.findTextureHandleUnit(texture, nextUnit_);
    if (unit >= 0) {
        glUniform1i(location, unit);
    } else if (nextUnit_ < std::int32_t(Ky::glLimits().textureUnitCount)) {
        glUniform1i(location, nextUnit_);
        glStateCache.bindTextureHandleAtUnit(std::uint32_t(nextUnit_), texture);
        ++nextUnit_;
    }
}

void BasicUniformProvider::bindTexture1d(std::int32_t location,
                                         const std::shared_ptr<Ky::Texture>& texture) {
    if (texture && texture->target() == GL_TEXTURE_1D)
        bindTexture(location, texture);
}

void BasicUniformProvider::bindTexture2d(std::int32_t location,
                                         const std::shared_ptr<Ky::Texture>& texture) {
    if (texture && texture->target() == GL_TEXTURE_2D)
        bindTexture(location, texture);
}

void BasicUniformProvider::bindTextureCube(std::int32_t location,
                                           const std::shared_ptr<Ky::Texture>& texture) {
    if (texture && texture->target() == GL_TEXTURE_CUBE_MAP)
        bindTexture(location, texture);
}

void BasicUniformProvider::ambientColor(std::uint32_t location) {
    glUniform3fv(GLint(location), 1, state_->ambientColor);
}

void BasicUniformProvider::ambientMapScale(std::uint32_t location) {
    glUniform3fv(GLint(location), 1, state_->ambientMapScale);
}

void BasicUniformProvider::fogColor(std::uint32_t location) {
    glUniform4fv(GLint(location), 1, state_->fogColor);
}

void BasicUniformProvider::fogDensity(std::uint32_t location) {
    setFloat(location, state_->fogDensity);
}

void BasicUniformProvider::fogOffset(std::uint32_t location) {
    setFloat(location, state_->fogOffset);
}

void BasicUniformProvider::normalScale(std::uint32_t location) {
    setFloat(location, normalTransform(state_->modelview).scale);
}

void BasicUniformProvider::mirror(std::uint32_t location) {
    setFloat(location, glStateCache.frontFace == GL_CCW ? 1.0f : -1.0f);
}

void BasicUniformProvider::modelview(std::uint32_t location) {
    setMatrix4(location, state_->modelview);
}

void BasicUniformProvider::projection(std::uint32_t location) {
    setMatrix4(location, state_->projection);
}

void BasicUniformProvider::modelviewProjection(std::uint32_t location) {
    setMatrix4(
        location,
        product(matrixFromArray(state_->projection), matrixFromArray(state_->modelview)).data());
}

void BasicUniformProvider::normalMatrix(std::uint32_t location) {
    glUniformMatrix3fv(GLint(location), 1, GL_FALSE, normalTransform(state_->modelview).matrix);
}

void BasicUniformProvider::viewMatrix(std::uint32_t location) {
    setMatrix4(location, state_->viewMatrix ? state_->viewMatrix : state_->modelview);
}

void BasicUniformProvider::inverseView(std::uint32_t location) {
    if (state_->inverseViewMatrix) {
        setMatrix4(location, state_->inverseViewMatrix);
        return;
    }
    setMatrix4(location, affineInverse(matrixFromArray(state_->modelview)).data());
}

void BasicUniformProvider::modelMatrix(std::uint32_t location) {
    if (!state_->inverseViewMatrix) {
        setMatrix4(location, state_->modelview);
        return;
    }
    setMatrix4(location, product(matrixFromArray(state_->inverseViewMatrix),
                                 matrixFromArray(state_->modelview))
                             .data());
}

void BasicUniformProvider::lightPosition(std::uint32_t location, std::uint32_t light) {
    setVec3(location, state_->light(light).position());
}

void BasicUniformProvider::lightColor(std::uint32_t location, std::uint32_t light) {
    const Kyen::Rgba color = state_->light(light).color();
    glUniform3f(GLint(location), color.r, color.g, color.b);
}

void BasicUniformProvider::lightEnergy(std::uint32_t location, std::uint32_t light) {
    setFloat(location, state_->light(light).energy());
}

void BasicUniformProvider::lightLinearAttenuation(std::uint32_t location, std::uint32_t light) {
    setFloat(location, state_->light(light).linearAttenuation());
}

void BasicUniformProvider::lightQuadraticAttenuation(std::uint32_t location, std::uint32_t light) {
    setFloat(location, state_->light(light).quadraticAttenuation());
}

void BasicUniformProvider::lightDistance(std::uint32_t location, std::uint32_t light) {
    setFloat(location, state_->light(light).distance());
}

void BasicUniformProvider::lightSpotDirection(std::uint32_t location, std::uint32_t light) {
    setVec3(location, state_->light(light).spotDirection());
}

void BasicUniformProvider::lightSpotCosCutoff(std::uint32_t location, std::uint32_t light) {
    setFloat(location, state_->light(light).spotCosCutoff());
}

void BasicUniformProvider::lightSpotExponent(std::uint32_t location, std::uint32_t light) {
    setFloat(location, state_->light(light).spotExponent());
}

void BasicUniformProvider::lightShadowPre(std::uint32_t location, std::uint32_t light) {
    // A light without a shadow matrix (the neutral light among them) projects with the identity.
    const float* matrix = state_->light(light).shadowPreMatrix();
    setMatrix4(location, matrix ? matrix : identityMatrix4.data());
}

void BasicUniformProvider::lightDepthMap(std::uint32_t location, std::uint32_t light) {
    bindTexture2d(std::int32_t(location), state_->light(light).depthMap());
}

void BasicUniformProvider::lightDepthInterval(std::uint32_t location, std::uint32_t light) {
    setFloat(location, state_->light(light).depthInterval());
}

void BasicUniformProvider::lightVarianceMap(std::uint32_t location, std::uint32_t light) {
    bindTexture(std::int32_t(location), state_->light(light).varianceMap());
}

void BasicUniformProvider::lightMinVariance(std::uint32_t location, std::uint32_t light) {
    setFloat(location, state_->light(light).minVariance());
}

void BasicUniformProvider::lightMinPMax(std::uint32_t location, std::uint32_t light) {
    setFloat(location, state_->light(light).minPMax());
}

void BasicUniformProvider::lightProjectorImage(std::uint32_t location, std::uint32_t light) {
    bindTexture2d(std::int32_t(location), state_->light(light).projectorImage());
}

} // namespace Kyed::Effect::Util
