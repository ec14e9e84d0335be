#pragma once
// "post.full": one full-screen quad drawn with the program of the connected program node, with
// a blend of its own and a depth-test switch. The node sets no uniform and binds no texture: the
// program source binds its own from unit 1 upwards. The program gets the attributes "a_vertex"
// (clip-space position) and "a_tex_coord" (texture coordinate in [0, 1]) from one vertex buffer
// that every instance shares; an attribute the program lacks is left alone.
//
// The blend (GL_ONE, GL_ZERO, GL_FUNC_ADD) keeps the caller's blend state; any other enables
// blending with the function and the equation; the equation and the enable come back afterwards,
// the function stays as set. Texture bindings, the active unit and the program are back to what
// they were after the draw.

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/support_factory.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/streams/draw_source.h"
#include "effect/core/streams/shader_sources.h"

#include <cstdint>
#include <memory>

namespace Ky {
class HwBuffer;
}

namespace Kyed::Effect {

class NodeRegistry;

struct GenericPostProcFullNodeSlots {
    enum Inputs : std::uint32_t { program };
    enum StaticProps : std::uint32_t { blendSource, blendDestination, blendEquation, depthTest };
};

class GenericPostProcFullNode
    : public NodeImpl<
          DrawSource, InputTypes<SinkImpl<StreamType_program, ShaderProgramSource>>,
          StaticPropTypes<EnumPropImpl<SlotTag<GenericPostProcFullNodeSlots::blendSource>>,
                          EnumPropImpl<SlotTag<GenericPostProcFullNodeSlots::blendDestination>>,
                          EnumPropImpl<SlotTag<GenericPostProcFullNodeSlots::blendEquation>>,
                          BoolPropImpl<SlotTag<GenericPostProcFullNodeSlots::depthTest>>>,
          Detail::EmptyTypes<void>> {
public:
    static constexpr const char* key = "post.full";
    using Requirement = Support::GlVersion<2, 1, 0>;
    // Records of version 2 lack the equation; versions 0 and 1 hold an older blend mode (0 the
    // default blend, 1 alpha blending, 2 additive) in place of the factors, and version 0 no
    // depth-test flag.
    static constexpr std::uint16_t currentVersion = 3;

    // The quad every instance draws: x, y, s, t per corner, 16 bytes a corner.
    struct SharedData {
        SharedData();
        std::shared_ptr<Ky::HwBuffer> buffer;
    };

    // Properties, all unnamed: source factor (GL_ONE) and destination factor (GL_ZERO) of
    // blendFactorChoices, equation (GL_FUNC_ADD) of blendEquationChoices, depth test (false).
    GenericPostProcFullNode();

    const char* label() const override { return "post"; }
    const char* typeKey() const override { return key; }
    const char* infoText() const override { return ""; }
    std::uint16_t formatVersion() const override { return currentVersion; }
    void readProps(DemoReader& reader, std::uint16_t version) override;
    // Takes the quad buffer that living nodes share, or makes it. Without a context GL gives no
    // buffer, and the node draws nothing.
    void init() override;
    void render() override;

    const std::shared_ptr<SharedData>& sharedData() const { return shared_; }

private:
    void draw(const std::shared_ptr<Ky::Program>& program);

    std::shared_ptr<SharedData> shared_;
};

// Registers "post.full", listed in no category.
void registerGenericPostProcFullNode(NodeRegistry& registry);

} // namespace Kyed::Effect
