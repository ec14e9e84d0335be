#pragma once
// The frame-buffer target nodes: 2D texture sources that render what their draw input draws into
// an off-screen texture of their own (render_target.h) and hand that texture out. "fbo" has a
// size of its own, given by its properties; "fbo.full" takes the size of the viewport that is
// current when its texture is asked for, so that it follows the window. Both render lazily, when
// a consumer asks for the texture, at most once per frame, can be frozen to keep their content,
// can borrow the depth buffer of another frame-buffer node connected to their second input, and
// let post-processing consumers draw their content straight into a target of their own
// (renderContent). Neither clears its target: the draw input decides the content.
//
// Both can be made only with OpenGL 1.4 and GL_EXT_framebuffer_object, "fbo.full" also with
// OpenGL 2.0 or GL_ARB_texture_non_power_of_two.

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/support_factory.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/streams/texture_sinks.h"
#include "effect/core/streams/texture_source.h"
#include "effect/nodes/texture/render_target.h"
#include "effect/nodes/texture/target_properties.h"

#include <cstdint>
#include <memory>

namespace Kyed::Effect {

class NodeRegistry;

struct FboNodeSlots {
    enum Inputs : std::uint32_t { draw, depthSource };
    enum StaticProps : std::uint32_t {
        format,
        samples,
        square,     // the height follows the width
        powerOfTwo, // each side taken down to a power of two
        width,
        height,
        depthBuffer,
        stencilBuffer,
        depthInTexture, // the depth buffer as a texture, handed out by auxTexture
        minFilter,
        magFilter,
        wrapS,
        wrapT,
        anisotropy,
    };
    enum DynamicProps : std::uint32_t { freeze };
};

struct FboFullNodeSlots {
    enum Inputs : std::uint32_t { draw, depthSource };
    enum StaticProps : std::uint32_t {
        format,
        samples,
        depthBuffer,
        stencilBuffer,
        minFilter,
        magFilter,
        wrapS,
        wrapT,
    };
    enum DynamicProps : std::uint32_t { freeze };
};

// OpenGL 1.4 and GL_EXT_framebuffer_object.
using FboRequirement = Support::And<Support::GlVersion<1, 4, 0>,
                                    Support::GlExtension<Ky::GlExtension::ExtFramebufferObject>>;
// The same with OpenGL 2.0 or GL_ARB_texture_non_power_of_two, for targets of any size.
using FboAnySizeRequirement =
    Support::And<Support::GlVersion<1, 4, 0>,
                 Support::Or<Support::GlVersion<2, 0, 0>,
                             Support::GlExtension<Ky::GlExtension::ArbTextureNonPowerOfTwo>>,
                 Support::GlExtension<Ky::GlExtension::ExtFramebufferObject>>;

template <auto Slot> using TargetSwitchProp = BoolPropImpl<SlotTag<Slot>>;

// What the two frame-buffer nodes share: the draw input (one sink, empty at first) and the
// depth-source input (no sink at first, at most one), the properties StaticProps and the freeze
// property FreezeProp, the label "fbo" and the target. Slots names the inputs and the freeze
// property.
template <class Slots, class StaticProps, class FreezeProp>
class FrameBufferNodeImpl : public NodeImpl<Texture2dSource, InputTypes<DrawSink, Texture2dSink>,
                                            StaticProps, DynamicPropTypes<FreezeProp>> {
public:
    FrameBufferNodeImpl();

    const char* label() const override { return "fbo"; }
    // Drops the target.
    void releaseResources() override;
    bool hasFrameBuffer() override { return true; }
    // The draw input's drawing, into whatever target, viewport and state the caller has set;
    // neither the node's target nor its flags are touched.
    void renderContent() override;
    // The target's frame buffer; empty while there is no usable target.
    std::shared_ptr<Ky::FrameBuffer> frameBuffer() override;

    const RenderTarget& target() const { return target_; }

protected:
    // The source connected to the draw input, or null.
    Node* drawSource();
    // The depth buffer of the frame-buffer node on the depth-source input, when one is connected
    // (RenderTarget::borrowDepth).
    void borrowDepth();
    // Renders the draw input into the target; false (nothing done) without a source.
    bool renderDraw();

    FreezeProp& freezeProp() { return *this->template typedDynamicProp<Slots::freeze>(); }

    RenderTarget target_;
};

using FboNodeStaticProps = StaticPropTypes<
    TargetFormatProp<FboNodeSlots::format>, TargetSamplesProp<FboNodeSlots::samples>,
    TargetSwitchProp<FboNodeSlots::square>, TargetSwitchProp<FboNodeSlots::powerOfTwo>,
    BoundedIntPropImpl<SlotTag<FboNodeSlots::width>>,
    BoundedIntPropImpl<SlotTag<FboNodeSlots::height>>, TargetSwitchProp<FboNodeSlots::depthBuffer>,
    TargetSwitchProp<FboNodeSlots::stencilBuffer>, TargetSwitchProp<FboNodeSlots::depthInTexture>,
    TargetMinFilterProp<FboNodeSlots::minFilter>, TargetMagFilterProp<FboNodeSlots::magFilter>,
    TargetWrapProp<FboNodeSlots::wrapS>, TargetWrapProp<FboNodeSlots::wrapT>,
    TargetAnisotropyProp<FboNodeSlots::anisotropy>>;
using FboNodeFreeze = BoolPropImpl<SlotTag<FboNodeSlots::freeze>>;

using FboFullNodeStaticProps = StaticPropTypes<
    TargetFormatProp<FboFullNodeSlots::format>, TargetSamplesProp<FboFullNodeSlots::samples>,
    TargetSwitchProp<FboFullNodeSlots::depthBuffer>,
    TargetSwitchProp<FboFullNodeSlots::stencilBuffer>,
    TargetMinFilterProp<FboFullNodeSlots::minFilter>,
    TargetMagFilterProp<FboFullNodeSlots::magFilter>, TargetWrapProp<FboFullNodeSlots::wrapS>,
    TargetWrapProp<FboFullNodeSlots::wrapT>>;
using FboFullNodeFreeze = IntPropImpl<SlotTag<FboFullNodeSlots::freeze>>;

extern template class FrameBufferNodeImpl<FboNodeSlots, FboNodeStaticProps, FboNodeFreeze>;
extern template class FrameBufferNodeImpl<FboFullNodeSlots, FboFullNodeStaticProps, FboFullNodeFreeze>;

// A target of its own size: `width` (512) by `height` (512), or square, each side taken down to a
// power of two; GL_SRGB with the window's sample count, a depth and stencil buffer, linear
// filters, edges clamped; freeze off.
class FboNode : public FrameBufferNodeImpl<FboNodeSlots, FboNodeStaticProps, FboNodeFreeze> {
public:
    static constexpr const char* key = "fbo";
    using Requirement = FboRequirement;
    static constexpr std::uint16_t currentFormatVersion = 5;

    FboNode();

    std::uint16_t formatVersion() const override { return currentFormatVersion; }
    // Records before version 5 hold older layouts: without depthInTexture, before version 4
    // without the format, which the alpha and float flags they hold stand for
    // (legacyTargetFormat), before version 3 without anisotropy, before version 2 without the
    // sample count.
    void readProps(DemoReader& reader, std::uint16_t version) override;
    // Makes the target (RenderTarget::create, which may throw "fbo: ...").
    void createResources() override;
    // Makes the target again while the node has resources, unless the change is the height of a
    // square target or squareness where width and height are equal.
    void staticPropChanged(StaticProperty* property) override;

    // Frozen: renders once after the target was made or the node was last unfrozen, then hands
    // out the texture unchanged. Otherwise renders once per frame (borrowing the depth buffer
    // first) and sets the evaluated flag when it rendered. The texture is empty while there is
    // no usable target.
    std::shared_ptr<Ky::Texture> texture() override;
    // The depth texture (depthInTexture), whatever the index; empty otherwise.
    std::shared_ptr<Ky::Texture> auxTexture(std::uint32_t index) override;

    // The target's size: the sides after squareness and powers of two.
    std::int32_t targetWidth() const;
    std::int32_t targetHeight() const;

private:
    void createTarget();
    template <FboNodeSlots::StaticProps Slot> bool flag() const {
        return typedStaticProp<Slot>()->value();
    }

    bool needsRender_ = false;
};

// A target of the current viewport's size: GL_SRGB with the window's sample count, a depth and
// stencil buffer, linear filters, edges clamped; freeze 0.
class FboFullNode : public FrameBufferNodeImpl<FboFullNodeSlots, FboFullNodeStaticProps, FboFullNodeFreeze> {
public:
    static constexpr const char* key = "fbo.full";
    using Requirement = FboAnySizeRequirement;
    static constexpr std::uint16_t currentFormatVersion = 2;

    FboFullNode();

    const char* typeKey() const override { return key; }
    std::uint16_t formatVersion() const override { return currentFormatVersion; }
    // Records before version 2 hold no freeze; version 0 holds the alpha and float flags in
    // place of the format.
    void readProps(DemoReader& reader, std::uint16_t version) override;
    // Makes the target for the current viewport (may throw "fbo: ...").
    void createResources() override;
    // Makes the target again while the node has resources (may throw "fbo: ...").
    void staticPropChanged(StaticProperty* property) override;

    // Once per frame on an active node, when freeze is 0 or a property changed: the target is
    // made again when the viewport's size differs from the size it was last made with (a
    // failure goes to Kyed::logMessage and the request gets an empty texture), the depth buffer
    // is borrowed, the draw input rendered, the evaluated flag set and the changed flag cleared.
    // The texture is empty while there is no usable target.
    std::shared_ptr<Ky::Texture> texture() override;

private:
    // Drops the target, sets the changed flag (so that a frozen node renders into the new
    // target once) and makes the target for the viewport.
    void createTarget();
};

// Register FboNode and FboFullNode under their keys, outside the category tree.
void registerFboNode(NodeRegistry& registry);
void registerFboFullNode(NodeRegistry& registry);

} // namespace Kyed::Effect
