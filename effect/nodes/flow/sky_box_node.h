#pragma once
// "skybox": a scene source that draws a cube of half-size 1 around the viewer, one 2D texture per
// face (+X, -X, +Y, -Y, +Z, -Z), through the projection and the rotation part of the model-view
// alone, so that the box turns with the camera but never comes closer. It draws in colour passes
// only, with the depth test off and face culling on, optionally blended, through the built-in
// program "skybox.mf" or a connected one. Placed before the geometry of a scene, it fills the
// background.

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/support_factory.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/math/matrix4.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/streams/scene_source.h"
#include "effect/core/streams/shader_sources.h"
#include "effect/core/streams/texture_sinks.h"

#include <cstdint>
#include <memory>

namespace Ky {
class Program;
}

namespace Kyed::Effect {

class NodeRegistry;
struct SceneState;

struct SkyBoxNodeSlots {
    enum Inputs : std::uint32_t { faces, program };
    enum StaticProps : std::uint32_t { blendMode };
};

// The blend modes of the sky box: the caller's blending unchanged, alpha blending, additive.
enum class SkyBoxBlend : std::int32_t { none = 0, alpha = 1, additive = 2 };

class SkyBoxNode
    : public NodeImpl<SceneSource,
                      InputTypes<Texture2dSink, SinkImpl<StreamType_program, ShaderProgramSource>>,
                      StaticPropTypes<EnumPropImpl<SlotTag<SkyBoxNodeSlots::blendMode>>>,
                      Detail::EmptyTypes<void>> {
public:
    static constexpr const char* key = "skybox";
    static constexpr const char* olderKeys[] = {"sg-skybox"};
    using Requirement = Support::GlVersion<2, 1, 0>;

    SkyBoxNode();
    ~SkyBoxNode() override;

    const char* label() const override { return key; }
    std::uint16_t formatVersion() const override { return 1; }
    // Version 0 stored no blend mode: it stays 0.
    void readProps(DemoReader& reader, std::uint16_t version) override;
    // Loads "skybox.mf" from the data bank and looks up its locations; errors propagate.
    void init() override;
    void drawScene(SceneState& state) override;

    EnumProp& blendMode() { return *typedStaticProp<SkyBoxNodeSlots::blendMode>(); }

    // The matrix the cube is drawn with: the projection times the model-view without its
    // translation.
    static Matrix4 skyMatrix(const SceneState& state);

private:
    void drawWith(const Matrix4& mvp);
    void drawCube(std::int32_t vertexLocation, std::int32_t texCoordLocation);

    std::shared_ptr<Ky::Program> program_;
    std::int32_t vertexLocation_ = -1;
    std::int32_t texCoordLocation_ = -1;
    std::int32_t mvpLocation_ = -1;
};

void registerSkyBoxNode(NodeRegistry& registry);

} // namespace Kyed::Effect
