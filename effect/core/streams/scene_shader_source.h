#pragma once
// The Source type of the scene-shader stream: a node that decides which shader-bank programs a
// geometry node draws with and sets their uniforms. DataProvider is the per-draw data that the
// drawing node offers the source (textures by role, light maps, bone matrices).

#include "effect/core/scene/scene_programs.h"
#include "effect/core/scene/shader_bank_types.h"
#include "effect/core/streams/sink.h"
#include "effect/core/streams/source_impl.h"

#include <cstdint>
#include <memory>

namespace Ky {
class Program;
class Texture;
} // namespace Ky

namespace Kyed::Effect {

struct SceneState;

class SceneShaderSource : public SourceImpl<StreamType_scene_shader,
                                            SinkImpl<StreamType_scene_shader, SceneShaderSource>> {
public:
    class DataProvider;

    // A counter the node raises whenever the programs that shaders would hand out change.
    virtual std::uint16_t revision() = 0;
    // The bank options the program set needs for the state; the caller may amend them.
    virtual ShaderBank::Options requirements(const SceneState& state) = 0;
    // The program set built for the state's light setup and the given options.
    virtual Util::ScenePrograms shaders(const SceneState& state,
                                        const ShaderBank::Options& options) = 0;
    // Makes program current, sets the source's uniforms on it for the state, binding textures from
    // firstUnit on, and returns the next free texture unit (all bits set when nothing could be
    // bound). provider may be null.
    virtual std::uint32_t setupUniforms(const std::shared_ptr<Ky::Program>& program,
                                        SceneState& state, std::uint32_t firstUnit,
                                        DataProvider* provider) = 0;
};

// Every operation answers an empty texture or does nothing unless the drawing node overrides it.
class SceneShaderSource::DataProvider {
public:
    DataProvider() = default;
    DataProvider(const DataProvider&) = delete;
    DataProvider& operator=(const DataProvider&) = delete;
    virtual ~DataProvider();

    virtual std::shared_ptr<Ky::Texture> texture();
    virtual std::shared_ptr<Ky::Texture> normalMap();
    virtual std::shared_ptr<Ky::Texture> tangentMap();
    virtual std::shared_ptr<Ky::Texture> bumpMap();
    virtual std::shared_ptr<Ky::Texture> ambientMap();
    virtual std::shared_ptr<Ky::Texture> allLightMap();
    virtual std::shared_ptr<Ky::Texture> reflectionSphere();
    virtual std::shared_ptr<Ky::Texture> reflectionCube();
    virtual std::shared_ptr<Ky::Texture> refractionCube();
    virtual std::shared_ptr<Ky::Texture> auxMap(std::uint32_t index);
    virtual std::shared_ptr<Ky::Texture> lightMap(std::uint32_t light);
    // Sets the bone-matrix uniform at location.
    virtual void boneMatrices(std::uint32_t location);
};

} // namespace Kyed::Effect
