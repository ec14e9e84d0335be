#pragma once
// The scene-shader data provider of one model-mesh draw: a scene-shader node asks it for the
// range's textures by role, the light maps of the lamps in the light slots, the material's
// reflection and refraction maps and the instance's bone matrices. Made on the caller's stack
// for one range.

#include "effect/core/streams/scene_shader_source.h"
#include "effect/kym/scene/mesh_instance.h"

namespace Kyed::Effect::Kym {

class MeshDataProvider : public SceneShaderSource::DataProvider {
public:
    MeshDataProvider(const MeshInstance& instance, const MaterialRange& range,
                     const Material& material, const SceneState& sceneState)
        : instance_(&instance), range_(&range), material_(&material), sceneState_(&sceneState) {}

    std::shared_ptr<Ky::Texture> texture() override;
    std::shared_ptr<Ky::Texture> normalMap() override;
    std::shared_ptr<Ky::Texture> tangentMap() override;
    std::shared_ptr<Ky::Texture> bumpMap() override;
    std::shared_ptr<Ky::Texture> ambientMap() override;
    std::shared_ptr<Ky::Texture> allLightMap() override;
    std::shared_ptr<Ky::Texture> reflectionSphere() override;
    std::shared_ptr<Ky::Texture> reflectionCube() override;
    std::shared_ptr<Ky::Texture> refractionCube() override;
    std::shared_ptr<Ky::Texture> auxMap(std::uint32_t index) override;
    std::shared_ptr<Ky::Texture> lightMap(std::uint32_t light) override;
    void boneMatrices(std::uint32_t location) override;

private:
    std::shared_ptr<Ky::Texture> layerTexture(int layer) const;
    std::shared_ptr<Ky::Texture> firstOfKind(std::int32_t kind) const;

    const MeshInstance* instance_;
    const MaterialRange* range_;
    const Material* material_;
    const SceneState* sceneState_;
};

} // namespace Kyed::Effect::Kym
