#pragma once
// VarianceLightNode: what the variance lights with a 2D map ("lt.dir.variance",
// "lt.spot.variance", "lt.proj.variance") share. Like the plain lights, each places its light
// state into a free light slot while its scene input draws (light_slot_guard.h); on top of that it
// renders, once per frame, its scene as its light sees it into a float map of the light-space
// depth measure m and its square (m, m, m, m * m), optionally through a multisampled buffer,
// blurred and mipmapped, and hands the scene programs that map, a matrix from the eye space of the
// pass being drawn into the map, and two tuning values (minVariance, minPMax).
//
// The traversal is light_traversal.h's. The map pass (renderVarianceMap):
//   1. the blur source (a second map the scene is drawn into when a blur follows) follows
//      blurRadius: made with the blur's work targets while the radius is above 0, dropped with
//      them otherwise;
//   2. the scene drawn with the light in its slot under a VarianceMapDraw
//      (effect/core/scene/variance_map_pass.h) with the light's projection, view, clear value and
//      map mode, into the multisampled buffer, else straight into the blur source or the map;
//   3. a multisampled buffer, when one was granted, resolved into the blur source or the map;
//   4. the blur source blurred into the map;
//   5. with a mipmap filter, the map's mipmaps made again.
// When the light's projection or view is not finite (a zero cut-off angle, equal planes) the pass
// is skipped and the light keeps its map and matrices. The map's border (what lookups outside it
// read) is the node's border texel, set when it changes.
//
// A node draws its scene without the light, in every pass but the preparation traversal, while it
// has no map (before activation, or after making it threw "variance: ..."). Map edges are mapSize
// taken down to a power of two within the driver's texture and render-buffer sizes.
//
// Static properties, alike in the three nodes: mapSize (1 to 2048, 512), samples (0 to 32, 0),
// mapFilter (GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST or GL_LINEAR_MIPMAP_LINEAR, the last), anisotropy
// (1 to the driver's maximum, or 16 without one above 1; 4), minVariance (0 to 0.99, 0.01),
// minPMax (0 to 0.99, 0.1), blurResolution (16 to 2048, 256: the blur's work texture edge),
// blurKind (0 Gaussian, 1 box), prepareBoth (false). The last two dynamic properties are
// blurRadius (0 to 16 taps, 0: no blur) and blurInterval (1 to 1023 texels). Creation needs
// OpenGL 2.1, GL_EXT_framebuffer_object and GL_ARB_texture_float. Drawing allocates nothing once
// the blur source exists. Main thread only.

#include "effect/core/blur/blur_passes.h"
#include "effect/core/graph/input_impl.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/support_factory.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/math/matrix4.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/scene/light_slot_guard.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/scene/variance_map_pass.h"
#include "effect/core/streams/scene_source.h"
#include "effect/core/util/display_programs.h"
#include "effect/core/util/map_previews.h"
#include "effect/core/util/scoped_gl_state.h"
#include "effect/core/util/target_pass.h"
#include "effect/nodes/light/light_traversal.h"
#include "effect/nodes/light/variance_settings.h"
#include "effect/nodes/light/variance_targets.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_savers.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Kyed::Effect {

// State: a VarianceLightState; Inputs: the node's inputs, the scene input at index SceneInput.
template <class State, class Inputs, std::uint32_t SceneInput, class DynamicProps>
class VarianceLightNode
    : public NodeImpl<SceneSource, Inputs, Detail::VarianceStaticProps, DynamicProps> {
public:
    using Requirement = VarianceLightRequirement;

    // Blur weights and size, the blur's shaders, the preview program, the tuning values.
    void init() override;
    // The map and its frame buffers (and the blur's work targets when a blur source exists).
    // Passes on "variance: ..." holding no map then.
    void createResources() override;
    // Lets go of the frame buffers, the map, the blur source and the blur's work targets.
    void releaseResources() override;
    // blurKind, blurResolution, minVariance and minPMax take effect at once; any other static
    // property makes the map again while the node holds its resources.
    void staticPropChanged(StaticProperty* property) override;
    // A preview of the map, letterboxed into the viewport; nothing without a map.
    void render() override;
    void drawScene(SceneState& state) override;

    // The scene with the light filled and placed into a free slot (lit), or the scene alone.
    void drawLit(SceneState& state, bool lit);
    void renderVarianceMap(SceneState& state);

    const State& lightState() const { return light_; }
    // The static properties' values.
    VarianceSettings settings() const;

    // The map pass's projection and view from the current properties, the state's model-view
    // being the one the pass starts from; records what the node keeps of them only when they are
    // finite, and answers whether they are.
    virtual bool aimLight(const SceneState& state, Matrix4& projection, Matrix4& view) = 0;
    // c, which an empty map texel holds as (c, c, c, c * c).
    virtual float clearValue() const = 0;
    bool hasMap() const { return targets_.complete() && light_.map() && light_.map()->id() != 0; }
    const VarianceTargets& targets() const { return targets_; }

protected:
    // The static properties at their defaults; the scene input unnamed, with one sink.
    VarianceLightNode();

    SceneSource* scene() const;

    virtual float energy() const = 0;
    virtual float blurRadius() const = 0;
    virtual float blurInterval() const = 0;
    // Fills the state's light values from the properties and the state's model-view.
    virtual void fill(const SceneState& state) = 0;
    virtual ShaderBank::LightDesc descriptor() const = 0;
    // What lookups outside the map read.
    virtual std::array<float, 4> borderTexel() const { return varianceClearTexel(clearValue()); }
    virtual std::uint32_t mapMode() const { return SceneState::PerspectiveVariancePass; }
    virtual std::shared_ptr<Ky::Program> displayProgram() const {
        return Util::varianceDisplayPerspexProgram();
    }
    // Runs at the start of every lit traversal that is not a doubled preparation draw.
    virtual void prepareLitTraversal(const SceneState&) {}

    State light_;

private:
    void makeTargets();
    void keepBlurSource();
    void setBorder();

    VarianceTargets targets_;
    Util::BlurPasses blur_;
    std::shared_ptr<Ky::Program> display_;
    std::array<float, 4> border_ = {};
    bool borderSet_ = false;
};

template <class State, class Inputs, std::uint32_t SceneInput, class DynamicProps>
VarianceLightNode<State, Inputs, SceneInput, DynamicProps>::VarianceLightNode()
    : blur_(Util::gaussianWeight, 256, GL_SRGB, false, false, false) {
    using Slots = VarianceLightSlots;
    this->template typedInput<SceneInput>()->configure("", 1, 1, 1);
    this->template typedStaticProp<Slots::mapSize>()->init("", 1, 2048, 512);
    this->template typedStaticProp<Slots::samples>()->init("", 0, 32, 0);
    this->template typedStaticProp<Slots::mapFilter>()->init("", varianceMapFilterChoices,
                                                             defaultVarianceMapFilter);
    this->template typedStaticProp<Slots::anisotropy>()->init("", 1.0f, varianceAnisotropyMaximum(),
                                                              4.0f);
    this->template typedStaticProp<Slots::minVariance>()->init("", 0.0f, 0.99f, 0.01f);
    this->template typedStaticProp<Slots::minPMax>()->init("", 0.0f, 0.99f, 0.1f);
    this->template typedStaticProp<Slots::blurResolution>()->init("", 16, 2048, 256);
    this->template typedStaticProp<Slots::blurKind>()->init("", varianceBlurKindChoices, 0);
    this->template typedStaticProp<Slots::prepareBoth>()->init("", false);
}

template <class State, class Inputs, std::uint32_t SceneInput, class DynamicProps>
VarianceSettings VarianceLightNode<State, Inputs, SceneInput, DynamicProps>::settings() const {
    using Slots = VarianceLightSlots;
    return {this->template typedStaticProp<Slots::mapSize>()->value(),
            this->template typedStaticProp<Slots::samples>()->value(),
            std::uint32_t(this->template typedStaticProp<Slots::mapFilter>()->value()),
            this->template typedStaticProp<Slots::anisotropy>()->value(),
            this->template typedStaticProp<Slots::minVariance>()->value(),
            this->template typedStaticProp<Slots::minPMax>()->value(),
            this->template typedStaticProp<Slots::blurResolution>()->value(),
            this->template typedStaticProp<Slots::blurKind>()->value(),
            this->template typedStaticProp<Slots::prepareBoth>()->value()};
}

template <class State, class Inputs, std::uint32_t SceneInput, class DynamicProps>
SceneSource* VarianceLightNode<State, Inputs, SceneInput, DynamicProps>::scene() const {
    auto& input = *this->template typedInput<SceneInput>();
    return input.sinkCount() > 0 ? input.typedSink(0).typedSource() : nullptr;
}

template <class State, class Inputs, std::uint32_t SceneInput, class DynamicProps>
void VarianceLightNode<State, Inputs, SceneInput, DynamicProps>::init() {
    const VarianceSettings values = settings();
    Util::setBlurWeights(blur_, values.blurKind);
    blur_.setSize(values.blurResolution);
    blur_.selectShaders();
    display_ = displayProgram();
    light_.setMinVariance(values.minVariance);
    light_.setMinPMax(values.minPMax);
}

template <class State, class Inputs, std::uint32_t SceneInput, class DynamicProps>
void VarianceLightNode<State, Inputs, SceneInput, DynamicProps>::makeTargets() {
    borderSet_ = false;
    targets_.make(settings(), blurRadius() > 0, light_.mapSlot());
    blur_.setFormat(light_.map()->internalFormat());
    if (targets_.blurSource())
        blur_.ensureTargets();
}

template <class State, class Inputs, std::uint32_t SceneInput, class DynamicProps>
void VarianceLightNode<State, Inputs, SceneInput, DynamicProps>::createResources() {
    makeTargets();
}

template <class State, class Inputs, std::uint32_t SceneInput, class DynamicProps>
void VarianceLightNode<State, Inputs, SceneInput, DynamicProps>::releaseResources() {
    targets_.release(light_.mapSlot());
    blur_.releaseTargets();
}

template <class State, class Inputs, std::uint32_t SceneInput, class DynamicProps>
void VarianceLightNode<State, Inputs, SceneInput, DynamicProps>::staticPropChanged(
    StaticProperty* property) {
    using Slots = VarianceLightSlots;
    const VarianceSettings values = settings();
    if (property == this->staticProp(Slots::blurKind))
        Util::setBlurWeights(blur_, values.blurKind);
    else if (property == this->staticProp(Slots::blurResolution))
        blur_.setSize(values.blurResolution);
    else if (property == this->staticProp(Slots::minVariance))
        light_.setMinVariance(values.minVariance);
    else if (property == this->staticProp(Slots::minPMax))
        light_.setMinPMax(values.minPMax);
    else if (this->hasResources())
        makeTargets();
}

template <class State, class Inputs, std::uint32_t SceneInput, class DynamicProps>
void VarianceLightNode<State, Inputs, SceneInput, DynamicProps>::render() {
    if (light_.map() && light_.map()->id() != 0)
        Util::drawVarianceMap(light_.map(), display_, clearValue());
}

template <class State, class Inputs, std::uint32_t SceneInput, class DynamicProps>
void VarianceLightNode<State, Inputs, SceneInput, DynamicProps>::drawScene(SceneState& state) {
    drawShadowLightTraversal(
        *this, state, settings().prepareBoth, energy(), [&](bool lit) { drawLit(state, lit); },
        [&] { prepareLitTraversal(state); }, [&] { renderVarianceMap(state); });
}

template <class State, class Inputs, std::uint32_t SceneInput, class DynamicProps>
void VarianceLightNode<State, Inputs, SceneInput, DynamicProps>::drawLit(SceneState& state,
                                                                         bool lit) {
    SceneSource* input = scene();
    if (input == nullptr)
        return;
    if (!lit || !(hasMap() || (state.mode & SceneState::InitPass) != 0)) {
        input->drawScene(state);
        return;
    }
    drawWithLight(*input, state, light_, descriptor(), [&] { fill(state); });
}

template <class State, class Inputs, std::uint32_t SceneInput, class DynamicProps>
void VarianceLightNode<State, Inputs, SceneInput, DynamicProps>::keepBlurSource() {
    if (blurRadius() > 0) {
        if (!targets_.blurSource()) {
            targets_.makeBlurSource(light_.map());
            blur_.ensureTargets();
        }
    } else if (targets_.blurSource()) {
        targets_.dropBlurSource();
        blur_.releaseTargets();
    }
}

template <class State, class Inputs, std::uint32_t SceneInput, class DynamicProps>
void VarianceLightNode<State, Inputs, SceneInput, DynamicProps>::setBorder() {
    const std::array<float, 4> border = borderTexel();
    if (borderSet_ && border == border_)
        return;
    const ActiveTextureBindingGuard bound(light_.map());
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border.data());
    border_ = border;
    borderSet_ = true;
}

template <class State, class Inputs, std::uint32_t SceneInput, class DynamicProps>
void VarianceLightNode<State, Inputs, SceneInput, DynamicProps>::renderVarianceMap(
    SceneState& state) {
    if (!hasMap())
        return;
    VarianceMapView view{light_.map()->width(), clearValue(), {}, {}, mapMode(), true};
    if (!aimLight(state, view.projection, view.view))
        return;
    keepBlurSource();
    setBorder();
    const std::shared_ptr<Ky::Texture>& map = light_.map();
    const std::shared_ptr<Ky::Texture>& drawnInto =
        targets_.blurSource() ? targets_.blurSource() : map;
    const TargetOutput output(targets_.render()->id(), map->internalFormat());
    if (!targets_.multisampled())
        targets_.render()->attachColorTexture(0, drawnInto, 0, 0);
    {
        const VarianceMapDraw draw(state, view);
        drawLit(state, true);
    }
    if (targets_.multisampled()) {
        targets_.resolve()->attachColorTexture(0, drawnInto, 0, 0);
        resolveColour(*targets_.render(), *targets_.resolve(), view.size, view.size);
    }
    if (targets_.blurSource()) {
        glStateCache.bindFramebuffer(targets_.resolve()->id());
        targets_.resolve()->attachColorTexture(0, map, 0, 0);
        const Util::ScopedViewport area({0, 0, view.size, view.size});
        const Util::ScopedCapability noBlending(GlStateCache::Capability::Blend, false);
        blur_.blur(targets_.blurSource()->id(), {0, 0, view.size, view.size}, blurRadius(),
                   blurInterval());
    }
    if (refreshesMipmaps(targets_.minFilter()))
        generateMipmaps(*map);
}

} // namespace Kyed::Effect
