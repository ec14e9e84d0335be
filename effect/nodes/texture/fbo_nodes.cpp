/*
 * Renders a draw source into an off-screen target and hands the result out as a texture; one node
 * takes its size from properties, the other follows the viewport. A consumer calls texture(),
 * which decides from the freeze property, the evaluated flag and a change flag whether
 * renderDraw() has to run. Those flags are settled only after a successful drawing, so a node
 * without a source tries again at the next call. A change of a static property can replace the
 * target while the node has resources, and a replaced target makes even a frozen node draw once
 * more.
 */
#include "effect/nodes/texture/fbo_nodes.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/properties/dynamic_name.h"
#include "effect/core/util/floor_power_of_two.h"
#include "gfx/state/gl_state_cache.h"

#include <climits>

namespace Kyed::Effect {

template <class Slots, class StaticProps, class FreezeProp>
FrameBufferNodeImpl<Slots, StaticProps, FreezeProp>::FrameBufferNodeImpl() {
    this->template typedInput<Slots::draw>()->configure("", 1, 1, 1);
    // The depth source is optional and may have no sink at all, which is why borrowDepth() tests
    // the count first.
    this->template typedInput<Slots::depthSource>()->configure("", 0, 1, 0);
}

template <class Slots, class StaticProps, class FreezeProp>
void FrameBufferNodeImpl<Slots, StaticProps, FreezeProp>::releaseResources() {
    target_.release();
}

// Draws the source without going through the target, so the output lands in whatever is bound;
// renderDraw() is the counterpart that draws into the target.
template <class Slots, class StaticProps, class FreezeProp>
void FrameBufferNodeImpl<Slots, StaticProps, FreezeProp>::renderContent() {
    if (Node* source = drawSource())
        source->render();
}

template <class Slots, class StaticProps, class FreezeProp>
std::shared_ptr<Ky::FrameBuffer> FrameBufferNodeImpl<Slots, StaticProps, FreezeProp>::frameBuffer() {
    return target_.frameBuffer();
}

template <class Slots, class StaticProps, class FreezeProp>
Node* FrameBufferNodeImpl<Slots, StaticProps, FreezeProp>::drawSource() {
    auto& input = *this->template typedInput<Slots::draw>();
    return input.sinkCount() > 0 ? input.typedSink(0).source() : nullptr;
}

// Hands the connected source's frame buffer to the target and does nothing without one. It is
// asked for again each time because the source may have replaced its frame buffer since, and it
// has to run before renderDraw() to count for that drawing.
template <class Slots, class StaticProps, class FreezeProp>
void FrameBufferNodeImpl<Slots, StaticProps, FreezeProp>::borrowDepth() {
    auto& input = *this->template typedInput<Slots::depthSource>();
    if (input.sinkCount() == 0)
        return;
    if (Texture2dSource* source = input.typedSink(0).kindSource())
        target_.borrowDepth(source->frameBuffer());
}

// False means that no source is connected and the target was not touched; the callers then leave
// their flags as they are. The source is looked up once, so the node tested is the node drawn.
template <class Slots, class StaticProps, class FreezeProp>
bool FrameBufferNodeImpl<Slots, StaticProps, FreezeProp>::renderDraw() {
    Node* source = drawSource();
    if (source == nullptr)
        return false;
    target_.render([source] { source->render(); });
    return true;
}

template class FrameBufferNodeImpl<FboNodeSlots, FboNodeStaticProps, FboNodeFreeze>;
template class FrameBufferNodeImpl<FboFullNodeSlots, FboFullNodeStaticProps, FboFullNodeFreeze>;

namespace {

// A bool of an older record layout, read and then dropped.
using LegacyFlag = DynamicName<BoolPropBase>;

// The viewport as a target's size.
RenderTargetSettings viewportSized(RenderTargetSettings settings) {
    // This is the same cached viewport that FboFullNode::texture() passes to followSize().
    settings.width = glStateCache.viewport.width;
    settings.height = glStateCache.viewport.height;
    return settings;
}

} // namespace

// ---- FboNode ----

FboNode::FboNode() {
    using Slots = FboNodeSlots;
    typedStaticProp<Slots::square>()->init("", true);
    typedStaticProp<Slots::powerOfTwo>()->init("", true);
    typedStaticProp<Slots::width>()->init("", 1, INT_MAX, 512);
    typedStaticProp<Slots::height>()->init("", 1, INT_MAX, 512);
    typedStaticProp<Slots::depthBuffer>()->init("", true);
    typedStaticProp<Slots::stencilBuffer>()->init("", true);
    typedStaticProp<Slots::depthInTexture>()->init("", false);
    freezeProp().init("", false);
}

void FboNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= currentFormatVersion) {
        FrameBufferNodeImpl::readProps(reader, version);
        return;
    }
    using Slots = FboNodeSlots;
    auto* format = typedStaticProp<Slots::format>();
    auto* samples = typedStaticProp<Slots::samples>();
    auto* square = typedStaticProp<Slots::square>();
    auto* powerOfTwo = typedStaticProp<Slots::powerOfTwo>();
    auto* width = typedStaticProp<Slots::width>();
    auto* height = typedStaticProp<Slots::height>();
    auto* depthBuffer = typedStaticProp<Slots::depthBuffer>();
    auto* stencilBuffer = typedStaticProp<Slots::stencilBuffer>();
    auto* minFilter = typedStaticProp<Slots::minFilter>();
    auto* magFilter = typedStaticProp<Slots::magFilter>();
    auto* wrapS = typedStaticProp<Slots::wrapS>();
    auto* wrapT = typedStaticProp<Slots::wrapT>();
    auto* anisotropy = typedStaticProp<Slots::anisotropy>();
    // This layout has the format itself but no depthInTexture, which keeps its value, false after
    // construction.
    if (version == 4) {
        readEachProp(reader, {format, samples, square, powerOfTwo, width, height, depthBuffer,
                              stencilBuffer, minFilter, magFilter, wrapS, wrapT, anisotropy,
                              &freezeProp()});
        return;
    }
    LegacyFlag alpha;
    LegacyFlag isFloat;
    alpha.init("", false);
    isFloat.init("", false);
    // Versions 0 to 3 share one order with additions: samples in front from version 2, the float
    // flag after wrapT from version 1, anisotropy behind it from version 3. The freeze property is
    // last in each of them.
    if (version >= 2)
        readEachProp(reader, {samples});
    readEachProp(reader, {square, powerOfTwo, width, height, &alpha, depthBuffer, stencilBuffer,
                          minFilter, magFilter, wrapS, wrapT});
    if (version >= 1)
        readEachProp(reader, {&isFloat});
    if (version >= 3)
        readEachProp(reader, {anisotropy});
    readEachProp(reader, {&freezeProp()});
    // These records hold no format, so it is derived once both flags have been read. Version 0 has
    // no float flag, and isFloat then stays false from its init.
    format->setValue(std::int32_t(legacyTargetFormat(alpha.value(), isFloat.value())));
}

void FboNode::createResources() {
    createTarget();
}

// Skips the costly new target when the change cannot alter it. With square on the height is not
// used, and switching square makes no difference while width and height are equal. At 512 by 256,
// switching it on gives 512 by 512, so the target is made again.
void FboNode::staticPropChanged(StaticProperty* property) {
    using Slots = FboNodeSlots;
    if (!hasResources())
        return;
    const bool square = flag<Slots::square>();
    if (square && property == typedStaticProp<Slots::height>())
        return;
    if (property == typedStaticProp<Slots::square>() &&
        typedStaticProp<Slots::width>()->value() == typedStaticProp<Slots::height>()->value())
        return;
    createTarget();
}

std::shared_ptr<Ky::Texture> FboNode::texture() {
    // The source being drawn may ask for this texture itself; it gets the present one instead of
    // starting a nested render.
    if (target_.rendering())
        return target_.texture();
    // While frozen, needsRender_ alone decides and the evaluated flag plays no part: one
    // successful drawing lasts until the target is replaced or the freeze is lifted.
    if (freezeProp().value()) {
        if (needsRender_ && renderDraw())
            needsRender_ = false;
    } else if (!isEvaluated()) {
        // Set again on each unfrozen drawing, so switching the freeze on later brings one last
        // render before the picture stands still.
        needsRender_ = true;
        borrowDepth();
        if (renderDraw())
            setEvaluated(true);
    }
    return target_.texture();
}

// The index is ignored, as depth is the one extra texture. No drawing starts here, so the content
// is that of the last render.
std::shared_ptr<Ky::Texture> FboNode::auxTexture(std::uint32_t) {
    return target_.depthTexture();
}

std::int32_t FboNode::targetWidth() const {
    using Slots = FboNodeSlots;
    // A width of 700 gives 512 with powerOfTwo on and 700 with it off. The property's minimum of 1
    // is itself a power of two, so rounding down has a valid result.
    const std::int32_t width = typedStaticProp<Slots::width>()->value();
    return flag<Slots::powerOfTwo>() ? std::int32_t(Util::floorPowerOfTwo(width)) : width;
}

// Square wins over the height property: width 700 and height 300 give 512 by 512 with both
// switches on, and 512 by 256 with only powerOfTwo on.
std::int32_t FboNode::targetHeight() const {
    using Slots = FboNodeSlots;
    if (flag<Slots::square>())
        return targetWidth();
    const std::int32_t height = typedStaticProp<Slots::height>()->value();
    return flag<Slots::powerOfTwo>() ? std::int32_t(Util::floorPowerOfTwo(height)) : height;
}

void FboNode::createTarget() {
    using Slots = FboNodeSlots;
    RenderTargetSettings settings = targetSettingsOf(*this, targetPropSlots<Slots>());
    settings.width = targetWidth();
    settings.height = targetHeight();
    settings.depthInTexture = flag<Slots::depthInTexture>();
    settings.anisotropy = typedStaticProp<Slots::anisotropy>()->value();
    target_.create(settings);
    // The new target holds no picture yet, so a frozen node has to draw once more.
    needsRender_ = true;
}

// ---- FboFullNode ----

FboFullNode::FboFullNode() {
    using Slots = FboFullNodeSlots;
    typedStaticProp<Slots::depthBuffer>()->init("", true);
    typedStaticProp<Slots::stencilBuffer>()->init("", true);
    // A number here, not a bool as in FboNode; texture() takes any value but 0 as frozen.
    freezeProp().init("", 0);
}

// Neither older layout holds the freeze property, which keeps its value, 0 after construction.
// Version 1 stores the format, while version 0 stores two flags from which it is worked out at the
// end.
void FboFullNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= currentFormatVersion) {
        FrameBufferNodeImpl::readProps(reader, version);
        return;
    }
    using Slots = FboFullNodeSlots;
    auto* format = typedStaticProp<Slots::format>();
    auto* samples = typedStaticProp<Slots::samples>();
    auto* depthBuffer = typedStaticProp<Slots::depthBuffer>();
    auto* stencilBuffer = typedStaticProp<Slots::stencilBuffer>();
    auto* minFilter = typedStaticProp<Slots::minFilter>();
    auto* magFilter = typedStaticProp<Slots::magFilter>();
    auto* wrapS = typedStaticProp<Slots::wrapS>();
    auto* wrapT = typedStaticProp<Slots::wrapT>();
    if (version == 1) {
        readEachProp(reader, {format, samples, depthBuffer, stencilBuffer, minFilter, magFilter,
                              wrapS, wrapT});
        return;
    }
    LegacyFlag alpha;
    LegacyFlag isFloat;
    alpha.init("", false);
    isFloat.init("", false);
    readEachProp(reader, {samples, &alpha, depthBuffer, stencilBuffer, minFilter, magFilter, wrapS,
                          wrapT, &isFloat});
    format->setValue(std::int32_t(legacyTargetFormat(alpha.value(), isFloat.value())));
}

void FboFullNode::createResources() {
    createTarget();
}

void FboFullNode::staticPropChanged(StaticProperty*) {
    if (hasResources())
        createTarget();
}

std::shared_ptr<Ky::Texture> FboFullNode::texture() {
    // The texture goes out undrawn during its own render, without resources, when already drawn in
    // this frame, or when frozen with no property change. This comes before the size check, so a
    // frozen node keeps its size when the viewport changes.
    if (target_.rendering() || !hasResources() || isEvaluated() ||
        (freezeProp().value() != 0 && !propsChanged()))
        return target_.texture();
    const GlStateCache::Box& viewport = glStateCache.viewport;
    if (!target_.followSize(viewport.width, viewport.height, [this] { createTarget(); }))
        return {};
    borrowDepth();
    if (renderDraw()) {
        setEvaluated(true);
        // Cleared only after the drawing, because createTarget() may have set it within
        // followSize() just above.
        setPropsChanged(false);
    }
    return target_.texture();
}

void FboFullNode::createTarget() {
    // The old target goes before the new one is made, so the two need not fit into memory
    // together.
    target_.release();
    // Lets texture() past its freeze test for one drawing, since the new target starts without a
    // picture.
    setPropsChanged(true);
    target_.create(viewportSized(targetSettingsOf(*this, targetPropSlots<FboFullNodeSlots>())));
}

void registerFboNode(NodeRegistry& registry) {
    registerNodeClass<FboNode>(registry);
}

void registerFboFullNode(NodeRegistry& registry) {
    registerNodeClass<FboFullNode>(registry);
}

} // namespace Kyed::Effect
