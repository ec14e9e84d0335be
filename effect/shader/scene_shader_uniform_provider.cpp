/*
 * Answers a program's uniforms one at a time: each override takes a location, reads a node
 * property or resolves a texture, and uploads or binds the result at once. Plain values go
 * straight to glUniform calls, which write to the program in use, so that program must be current
 * first. Textures pass through textureOf, which prefers the node's choice to the drawing node's;
 * the bump texture and colour maps go through cached as well, so that the uniforms sharing one of
 * them describe the same object. Without a data provider, uniforms that only it can answer are
 * left untouched.
 */
#include "effect/shader/scene_shader_uniform_provider.h"

#include "effect/shader/scene_shader_node.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture.h"

namespace Kyed::Effect {

namespace {

using DataProvider = SceneShaderSource::DataProvider;

// False for a null pointer and for an object whose GL name is 0, the name OpenGL reserves and
// never hands out for a texture. The pointer is tested first because id() is called through it.
bool usable(const std::shared_ptr<Ky::Texture>& texture) {
    return texture && texture->id() != 0;
}

void setColor4(std::uint32_t location, const Kyen::Rgba& c, float scale = 1) {
    glUniform4f(GLint(location), c.r * scale, c.g * scale, c.b * scale, c.a * scale);
}

// Alpha is dropped because the uniform has three components; OpenGL rejects a four-component
// upload to a vec3.
void setColor3(std::uint32_t location, const Kyen::Rgba& c) {
    glUniform3f(GLint(location), c.r, c.g, c.b);
}

void setFloat(std::uint32_t location, float value) {
    glUniform1f(GLint(location), value);
}

// (1 - 1/w, 0.5/w): the colour map's texel centres span [0, 1] of the looked-up value.
void setColormapScale(std::uint32_t location, const std::shared_ptr<Ky::Texture>& colormap) {
    // Without a usable map there is no width to divide by, so the uniform keeps the value it had.
    if (!usable(colormap))
        return;
    // For a width of 256 the pair is (0.99609375, 0.001953125): a looked-up 0 lands on
    // 0.001953125, the centre of the first texel, and 1 on 0.998046875, the centre of the last.
    // The float width also keeps the divisions from being integer ones.
    const float width = float(colormap->width());
    glUniform2f(GLint(location), 1 - 1 / width, 0.5f / width);
}

} // namespace

std::shared_ptr<Ky::Texture> SceneShaderUniformProvider::textureOf(std::uint32_t indexProp,
                                                                   Fallback fallback) {
    std::shared_ptr<Ky::Texture> chosen =
        node_.chosenTexture(static_cast<SceneShaderNodeSlots::StaticProps>(indexProp));
    // The fallback's result is returned as it comes, even when empty. A null fallback marks a
    // texture that only the node can supply.
    if (!usable(chosen) && data_ != nullptr && fallback != nullptr)
        return (data_->*fallback)();
    // Reached with a usable texture, or with an unusable one when there is nothing to fall back
    // on, so callers must be ready for null or name 0.
    return chosen;
}

const std::shared_ptr<Ky::Texture>&
SceneShaderUniformProvider::cached(std::shared_ptr<Ky::Texture>& cache, std::uint32_t indexProp,
                                   Fallback fallback) {
    // Only a usable texture ends the search: an unusable result is stored too, but the next call
    // looks again. Once usable, it stays for the provider's life, even if the node's index changes
    // meanwhile.
    if (!usable(cache))
        cache = textureOf(indexProp, fallback);
    // This refers to the member passed in as cache, so it must not outlive the provider.
    return cache;
}

// Shared by bumpMap and bumpPxDelta, so the texel size belongs to the texture that is bound,
// whichever uniform is asked for first.
const std::shared_ptr<Ky::Texture>& SceneShaderUniformProvider::bumpTexture() {
    return cached(bumpTexture_, SceneShaderNodeSlots::bumpMapIndex, &DataProvider::bumpMap);
}

// No fallback is given here or for the back map: colour maps come from the node's texture input
// alone.
const std::shared_ptr<Ky::Texture>& SceneShaderUniformProvider::frontColormapTexture() {
    return cached(frontColormap_, SceneShaderNodeSlots::frontColormapIndex, nullptr);
}

const std::shared_ptr<Ky::Texture>& SceneShaderUniformProvider::backColormapTexture() {
    return cached(backColormap_, SceneShaderNodeSlots::backColormapIndex, nullptr);
}

void SceneShaderUniformProvider::frontColor(std::uint32_t location) {
    setColor4(location, node_.color<SceneShaderNodeSlots::frontColor>());
}

void SceneShaderUniformProvider::backColor(std::uint32_t location) {
    setColor4(location, node_.color<SceneShaderNodeSlots::backColor>());
}

void SceneShaderUniformProvider::frontSpecular(std::uint32_t location) {
    setColor3(location, node_.color<SceneShaderNodeSlots::frontSpecular>());
}

void SceneShaderUniformProvider::backSpecular(std::uint32_t location) {
    setColor3(location, node_.color<SceneShaderNodeSlots::backSpecular>());
}

void SceneShaderUniformProvider::frontShininess(std::uint32_t location) {
    setFloat(location, node_.value<SceneShaderNodeSlots::frontShininess>());
}

void SceneShaderUniformProvider::backShininess(std::uint32_t location) {
    setFloat(location, node_.value<SceneShaderNodeSlots::backShininess>());
}

// One number serves all three channels, so the emission is grey: 0.3 uploads (0.3, 0.3, 0.3).
void SceneShaderUniformProvider::emission(std::uint32_t location) {
    const float value = node_.value<SceneShaderNodeSlots::emission>();
    glUniform3f(GLint(location), value, value, value);
}

// Resolved afresh on each call, like the other textures that a single uniform uses; only shared
// ones are worth a cache member.
void SceneShaderUniformProvider::texture(std::uint32_t location) {
    bindTexture2d(std::int32_t(location),
                  textureOf(SceneShaderNodeSlots::textureIndex, &DataProvider::texture));
}

void SceneShaderUniformProvider::normalMap(std::uint32_t location) {
    bindTexture2d(std::int32_t(location),
                  textureOf(SceneShaderNodeSlots::normalMapIndex, &DataProvider::normalMap));
}

void SceneShaderUniformProvider::tangentMap(std::uint32_t location) {
    bindTexture2d(std::int32_t(location),
                  textureOf(SceneShaderNodeSlots::tangentMapIndex, &DataProvider::tangentMap));
}

void SceneShaderUniformProvider::bumpMap(std::uint32_t location) {
    bindTexture2d(std::int32_t(location), bumpTexture());
}

void SceneShaderUniformProvider::bumpPxDelta(std::uint32_t location) {
    const std::shared_ptr<Ky::Texture>& bump = bumpTexture();
    // One texel's step in texture coordinates: a 512 by 256 map gives (0.001953125, 0.00390625).
    // The test guards the dereference, and without a texture the uniform is left as it was.
    if (usable(bump))
        glUniform2f(GLint(location), 1 / float(bump->width()), 1 / float(bump->height()));
}

void SceneShaderUniformProvider::bumpScale(std::uint32_t location) {
    setFloat(location, node_.value<SceneShaderNodeSlots::bumpScale>());
}

void SceneShaderUniformProvider::ambientMap(std::uint32_t location) {
    bindTexture2d(std::int32_t(location),
                  textureOf(SceneShaderNodeSlots::ambientMapIndex, &DataProvider::ambientMap));
}

void SceneShaderUniformProvider::allLightMap(std::uint32_t location) {
    bindTexture2d(std::int32_t(location),
                  textureOf(SceneShaderNodeSlots::allLightMapIndex, &DataProvider::allLightMap));
}

void SceneShaderUniformProvider::reflectionSphere(std::uint32_t location) {
    bindTexture2d(std::int32_t(location), textureOf(SceneShaderNodeSlots::reflectionSphereIndex,
                                                    &DataProvider::reflectionSphere));
}

void SceneShaderUniformProvider::reflectionCube(std::uint32_t location) {
    bindTextureCube(std::int32_t(location), textureOf(SceneShaderNodeSlots::reflectionCubeIndex,
                                                      &DataProvider::reflectionCube));
}

void SceneShaderUniformProvider::reflectivity(std::uint32_t location) {
    setFloat(location, node_.value<SceneShaderNodeSlots::reflectivity>());
}

// The strength is folded into the tint before upload, alpha included, so a strength of 0 sends
// four zeros.
void SceneShaderUniformProvider::reflectionTint(std::uint32_t location) {
    setColor4(location, node_.color<SceneShaderNodeSlots::reflectionTint>(),
              node_.value<SceneShaderNodeSlots::reflectionTintStrength>());
}

void SceneShaderUniformProvider::refractionCube(std::uint32_t location) {
    bindTextureCube(std::int32_t(location), textureOf(SceneShaderNodeSlots::refractionCubeIndex,
                                                      &DataProvider::refractionCube));
}

void SceneShaderUniformProvider::refractivity(std::uint32_t location) {
    setFloat(location, node_.value<SceneShaderNodeSlots::refractivity>());
}

void SceneShaderUniformProvider::refractionRatio(std::uint32_t location) {
    setFloat(location, node_.value<SceneShaderNodeSlots::refractionRatio>());
}

void SceneShaderUniformProvider::refractionTint(std::uint32_t location) {
    setColor4(location, node_.color<SceneShaderNodeSlots::refractionTint>(),
              node_.value<SceneShaderNodeSlots::refractionTintStrength>());
}

void SceneShaderUniformProvider::alphaTest(std::uint32_t location) {
    setFloat(location, node_.value<SceneShaderNodeSlots::alphaTest>());
}

// The matrices exist only at the drawing node, so its data provider makes the upload itself;
// without one nothing is sent.
void SceneShaderUniformProvider::boneMatrices(std::uint32_t location) {
    if (data_ != nullptr)
        data_->boneMatrices(location);
}

void SceneShaderUniformProvider::frontColormap(std::uint32_t location) {
    bindTexture1d(std::int32_t(location), frontColormapTexture());
}

// Works before or after frontColormap, since either call fills the shared cache.
void SceneShaderUniformProvider::frontColormapScale(std::uint32_t location) {
    setColormapScale(location, frontColormapTexture());
}

void SceneShaderUniformProvider::backColormap(std::uint32_t location) {
    bindTexture1d(std::int32_t(location), backColormapTexture());
}

void SceneShaderUniformProvider::backColormapScale(std::uint32_t location) {
    setColormapScale(location, backColormapTexture());
}

// The node's own textures are not consulted here or in lightMap: the index goes to the data
// provider as given, and without a provider nothing is bound.
void SceneShaderUniformProvider::auxMap(std::uint32_t location, std::uint32_t index) {
    if (data_ != nullptr)
        bindTexture(std::int32_t(location), data_->auxMap(index));
}

void SceneShaderUniformProvider::lightMap(std::uint32_t location, std::uint32_t light) {
    if (data_ != nullptr)
        bindTexture2d(std::int32_t(location), data_->lightMap(light));
}

} // namespace Kyed::Effect
