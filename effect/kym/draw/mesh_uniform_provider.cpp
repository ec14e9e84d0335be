/*
 * Fills a program's uniforms for one material range of a mesh instance. Colours and numbers are
 * read from the material and sent directly with glUniform calls, so the program must be current.
 * Textures go through the base class, which hands out texture units starting at the first free
 * one; layer textures are found through the mesh and range, as in the data provider. Instance,
 * range and material are kept as pointers and must outlive this object.
 */
#include "effect/kym/draw/mesh_uniform_provider.h"

#include "effect/core/scene/scene_state.h"
#include "effect/kym/draw/mesh_layer_textures.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_context.h"
#include "gfx/objects/texture.h"

namespace Kyed::Effect::Kym {

namespace {

void setRgba(std::uint32_t location, const Kyen::Rgba& c) {
    glUniform4f(GLint(location), c.r, c.g, c.b, c.a);
}

void setRgb(std::uint32_t location, const Kyen::Rgba& c) {
    glUniform3f(GLint(location), c.r, c.g, c.b);
}

void setFloat(std::uint32_t location, float value) {
    glUniform1f(GLint(location), value);
}

} // namespace

MeshUniformProvider::MeshUniformProvider(SceneState* state, std::int32_t firstFreeUnit,
                                         const MeshInstance& instance, const MaterialRange& range,
                                         const Material& material)
    : BasicUniformProvider(state, firstFreeUnit), instance_(&instance), range_(&range),
      material_(&material) {}

// Binds nothing when the texture units are used up or the layer is missing, leaving the sampler
// uniform as it was. With 16 units, 0 to 15 can be handed out, and a next unit of 16 stops here. A
// layer that exists but has no texture still goes on to bindTexture2d, with an empty pointer.
void MeshUniformProvider::bindLayer(std::uint32_t location, int layer) {
    if (nextUnit() >= std::int32_t(Ky::glLimits().textureUnitCount) || layer < 0)
        return;
    bindTexture2d(std::int32_t(location), rangeLayerTexture(*instance_, *range_, layer));
}

void MeshUniformProvider::bindLayerTexture(std::uint32_t location, std::int32_t kind) {
    bindLayer(location, instance_->mesh()->findLayer(kind));
}

// A null lamp selects the layer bound to all lamps; allLightMap relies on this, and lightMap ends
// up there too for a light that comes from no model lamp.
void MeshUniformProvider::bindLightLayerTexture(std::uint32_t location, const Lamp* lamp) {
    bindLayer(location, instance_->mesh()->findLightLayer(LayerKind::light, lamp));
}

void MeshUniformProvider::frontColor(std::uint32_t location) {
    setRgba(location, material_->diffuse());
}
// Both faces get the same material values, here and for specular and shininess, so a two-sided
// shader shades them alike.
void MeshUniformProvider::backColor(std::uint32_t location) {
    setRgba(location, material_->diffuse());
}
void MeshUniformProvider::frontSpecular(std::uint32_t location) {
    setRgb(location, material_->specular());
}
void MeshUniformProvider::backSpecular(std::uint32_t location) {
    setRgb(location, material_->specular());
}
void MeshUniformProvider::frontShininess(std::uint32_t location) {
    // Converted to float because the uniform is set with glUniform1f.
    setFloat(location, float(material_->hardness()));
}
void MeshUniformProvider::backShininess(std::uint32_t location) {
    setFloat(location, float(material_->hardness()));
}
void MeshUniformProvider::emission(std::uint32_t location) {
    setRgb(location, material_->emission());
}

void MeshUniformProvider::texture(std::uint32_t location) {
    bindLayerTexture(location, LayerKind::color);
}
void MeshUniformProvider::normalMap(std::uint32_t location) {
    bindLayerTexture(location, LayerKind::normal);
}
void MeshUniformProvider::tangentMap(std::uint32_t location) {
    bindLayerTexture(location, LayerKind::tangent);
}
void MeshUniformProvider::bumpMap(std::uint32_t location) {
    bindLayerTexture(location, LayerKind::bump);
}
void MeshUniformProvider::ambientMap(std::uint32_t location) {
    bindLayerTexture(location, LayerKind::ambient);
}
void MeshUniformProvider::allLightMap(std::uint32_t location) {
    bindLightLayerTexture(location, nullptr);
}
void MeshUniformProvider::lightMap(std::uint32_t location, std::uint32_t light) {
    bindLightLayerTexture(location, slotLamp(*state(), light));
}

void MeshUniformProvider::auxMap(std::uint32_t location, std::uint32_t index) {
    // Checks the units itself because it does not go through bindLayer. Unlike there, a missing
    // layer is not filtered out: rangeLayerTexture turns it into an empty pointer, which is passed
    // to bindTexture.
    if (nextUnit() >= std::int32_t(Ky::glLimits().textureUnitCount))
        return;
    bindTexture(std::int32_t(location),
                rangeLayerTexture(*instance_, *range_, instance_->mesh()->findAuxLayer(index)));
}

// The size of one bump-map texel in texture coordinates, the step a shader needs to reach a
// neighbouring texel. A 512 by 256 map gives 1/512 and 1/256. Without a bump texture, or with an
// empty one, the uniform keeps its earlier value, which also avoids dividing by zero.
void MeshUniformProvider::bumpPxDelta(std::uint32_t location) {
    const std::shared_ptr<Ky::Texture>& bump =
        rangeLayerTexture(*instance_, *range_, instance_->mesh()->findLayer(LayerKind::bump));
    if (!bump || bump->width() <= 0 || bump->height() <= 0)
        return;
    glUniform2f(GLint(location), 1.0f / float(bump->width()), 1.0f / float(bump->height()));
}

void MeshUniformProvider::bumpScale(std::uint32_t location) {
    setFloat(location, material_->bumpScale());
}
void MeshUniformProvider::reflectionSphere(std::uint32_t location) {
    // The material's own maps have no uv layer, so they skip bindLayer and its check of the
    // remaining units.
    bindTexture2d(std::int32_t(location), material_->sphereMap());
}
void MeshUniformProvider::reflectionCube(std::uint32_t location) {
    bindTextureCube(std::int32_t(location), material_->reflectionCubeMap());
}
void MeshUniformProvider::refractionCube(std::uint32_t location) {
    bindTextureCube(std::int32_t(location), material_->refractionCubeMap());
}
void MeshUniformProvider::reflectivity(std::uint32_t location) {
    setFloat(location, material_->reflectivity());
}
void MeshUniformProvider::refractivity(std::uint32_t location) {
    setFloat(location, material_->refractivity());
}
void MeshUniformProvider::refractionRatio(std::uint32_t location) {
    setFloat(location, material_->refractionRatio());
}
void MeshUniformProvider::alphaTest(std::uint32_t location) {
    setFloat(location, material_->alphaTest());
}

// The tints are white, not the material's colour.
void MeshUniformProvider::reflectionTint(std::uint32_t location) {
    glUniform4f(GLint(location), 1, 1, 1, 1);
}
void MeshUniformProvider::refractionTint(std::uint32_t location) {
    glUniform4f(GLint(location), 1, 1, 1, 1);
}

void MeshUniformProvider::boneMatrices(std::uint32_t location) {
    setBoneMatrices(location, *instance_);
}

// Chooses between the light's two depth maps. A mesh with a light layer for this lamp takes
// shadowMap, which for the model lamps' shadow state is the map rendered without the meshes
// light-mapped by that lamp; other meshes take the full depth map. The lamp must be non-null
// first, because null stands for the layers bound to all lamps and would not identify this light.
void MeshUniformProvider::lightDepthMap(std::uint32_t location, std::uint32_t light) {
    const SceneSource::LightState& lightState = state()->light(light);
    const Lamp* lamp = slotLamp(*state(), light);
    if (lamp != nullptr && instance_->mesh()->hasLightLayerFor(lamp))
        bindTexture2d(std::int32_t(location), lightState.shadowMap(light));
    else
        bindTexture2d(std::int32_t(location), lightState.depthMap());
}

} // namespace Kyed::Effect::Kym
