#pragma once
// "spin2": a texture drawn over the viewport as the average of several copies, copy i sampled
// through A · B^i · C about the texture centre, with A, B and C the matrices of three matrix
// inputs (the identity when unconnected). A small rotation as B gives a spin blur, a scale a zoom
// blur. Each copy is weighted by |strength| / n. The number of copies n is a constant of the
// fragment stage, so a change of it rebuilds the program; it is capped at what the fragment
// uniforms of the context can hold (the stored value is kept).
//
// The image is bound on unit 0, which the program reads; the blend state is the caller's.

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/support_factory.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/properties/prop_filter.h"
#include "effect/core/streams/draw_source.h"
#include "effect/core/streams/matrix_source.h"
#include "effect/core/streams/texture_sinks.h"
#include "effect/nodes/post/pass_support.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Ky {
class Program;
class Texture;
} // namespace Ky

namespace Kyed::Effect {

class NodeRegistry;

struct SpinBlur2NodeSlots {
    enum Inputs : std::uint32_t { image, outer, step, inner };
    enum StaticProps : std::uint32_t { aspectCorrection };
    enum DynamicProps : std::uint32_t { strength, layerCount };
};

class SpinBlur2Node
    : public NodeImpl<
          DrawSource, InputTypes<Texture2dSink, PassMatrixSink, PassMatrixSink, PassMatrixSink>,
          StaticPropTypes<BoolPropImpl<SlotTag<SpinBlur2NodeSlots::aspectCorrection>>>,
          DynamicPropTypes<
              PropFilter<FloatPropImpl<SlotTag<SpinBlur2NodeSlots::strength>>, Util::Filter::Abs>,
              PropFilter<IntPropImpl<SlotTag<SpinBlur2NodeSlots::layerCount>>,
                         Util::Filter::Max<1>>>> {
public:
    static constexpr const char* key = "spin2";
    using Requirement = Support::GlVersion<2, 1, 0>;
    // Records before version 3 start with the layer count, then the aspect flag; version 1 has
    // one more bool before the strength.
    static constexpr std::uint16_t currentVersion = 3;

    // Properties, all unnamed: static aspect correction (true); dynamic strength (1, read as its
    // absolute value) and layer count (12, read as at least 1).
    SpinBlur2Node();
    ~SpinBlur2Node() override;

    const char* label() const override { return "spin"; }
    const char* typeKey() const override { return key; }
    std::uint16_t formatVersion() const override { return currentVersion; }
    void readProps(DemoReader& reader, std::uint16_t version) override;
    // Builds the program; load, compile and link errors propagate.
    void init() override;
    void releaseResources() override;
    void render() override;
    void staticPropChanged(StaticProperty* property) override;
    void dynamicPropChanged(DynamicProperty* property) override;

    // The layer count the program is built for: the property, at most what the context's
    // fragment uniforms hold.
    std::int32_t usedLayerCount() const;
    // The 3 x 2 matrix of each layer (six floats each) for a texture of the given size on the
    // cached viewport.
    void computeMatrices(std::int32_t layers, float textureWidth, float textureHeight);

    const std::vector<float>& matrices() const { return matrices_; }
    const std::shared_ptr<Ky::Program>& program() const { return program_; }

private:
    // Builds and links a new program for usedLayerCount; it replaces the current one only once
    // it has linked.
    void buildProgram();

    std::shared_ptr<Ky::Program> program_;
    std::int32_t matricesLocation_ = -1;
    std::int32_t layerAlphaLocation_ = -1;
    std::int32_t builtLayers_ = 1;
    std::vector<float> matrices_;
};

// Registers "spin2", listed in no category.
void registerSpinBlur2Node(NodeRegistry& registry);

} // namespace Kyed::Effect
