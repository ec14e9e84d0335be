#pragma once
// What the drawing blur nodes share (the image, full-screen and focal blurs): they draw the
// texture of the 2D texture source on their one input, blurred by the kernel of their weight
// function through a Util::BlurPasses of their own. One class template declares a kind of them,
// one more its Gaussian and box nodes. A kind's header names the template's arguments and
// declares, its source file defines the members the kinds do differently (initProperties,
// readOlderProps and render, and init and staticPropChanged where the shared ones do not serve)
// for its own kind.
//
// A kind's slots (Slots) derive from Texture2dBlurSlots, which names the input and the properties
// every kind starts its lists with; the kind's own properties (OwnStaticProps, OwnDynamicProps)
// follow them.
//
// The blur passes are a member, so they are destroyed before the name, the properties and the
// input. No GL work happens before init.

#include "effect/core/blur/blur_passes.h"
#include "effect/core/graph/input_impl.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/scene/render_statics.h"
#include "effect/core/streams/draw_source.h"
#include "effect/core/streams/texture_sinks.h"
#include "effect/core/streams/texture_source.h"
#include "effect/core/util/texture_format_choice.h"
#include "effect/nodes/post/blur_geometry.h"
#include "effect/nodes/post/blur_records.h"
#include "effect/nodes/post/blur_requirement.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture.h"
#include "gfx/state/gl_state_cache.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace Kyed::Effect {

// The slots of every blur kind: the input, and the first properties of each list (the alpha flag,
// the tile size and the scaling of the interval with the viewport height; the radius and the
// interval). A kind's slots derive from these and number their own properties from the counts on:
//
//     struct FocalBlurNodeSlots : Texture2dBlurSlots {
//         enum DynamicProps : std::uint32_t { focusCentre = sharedDynamicCount, focusRadius };
//     };
struct Texture2dBlurSlots {
    enum Inputs : std::uint32_t { image };
    enum StaticProps : std::uint32_t { alpha, tileSize, scaleWithHeight, sharedStaticCount };
    enum DynamicProps : std::uint32_t { radius, interval, sharedDynamicCount };
};

namespace Detail {

// The tag type of a shared property of a blur kind: one per kind and list.
template <class Slots, class List> struct Texture2dBlurSlot {};

// The property lists of a blur kind: the shared properties, each tagged for the kind, then the
// kind's own.
template <class Slots, class OwnStaticProps, class OwnDynamicProps> struct Texture2dBlurLists;

template <class Slots, class... OwnStatic, class... OwnDynamic>
struct Texture2dBlurLists<Slots, StaticPropTypes<OwnStatic...>, DynamicPropTypes<OwnDynamic...>> {
    static_assert(std::is_base_of_v<Texture2dBlurSlots, Slots>,
                  "a blur kind's slots derive from the shared ones");

    template <auto Slot>
    using KindTag = Kyen::Unique<static_cast<int>(Slot), Texture2dBlurSlot<Slots, decltype(Slot)>>;

    using Static = StaticPropTypes<BoolPropImpl<KindTag<Slots::alpha>>,
                                   BoundedIntPropImpl<KindTag<Slots::tileSize>>,
                                   BoolPropImpl<KindTag<Slots::scaleWithHeight>>, OwnStatic...>;
    using Dynamic = DynamicPropTypes<BoundedFloatPropImpl<KindTag<Slots::radius>>,
                                     BoundedFloatPropImpl<KindTag<Slots::interval>>,
                                     OwnDynamic...>;
};

template <class Slots, class OwnStaticProps, class OwnDynamicProps>
using Texture2dBlurNodeImpl =
    NodeImpl<DrawSource, InputTypes<Texture2dSink>,
             typename Texture2dBlurLists<Slots, OwnStaticProps, OwnDynamicProps>::Static,
             typename Texture2dBlurLists<Slots, OwnStaticProps, OwnDynamicProps>::Dynamic>;

} // namespace Detail

// A kind of drawing blur node; its records are of version recordVersion (readProps reads the
// older ones its kind knows).
template <class Slots, std::uint16_t recordVersion, class OwnStaticProps, class OwnDynamicProps>
class Texture2dBlurNode
    : public Detail::Texture2dBlurNodeImpl<Slots, OwnStaticProps, OwnDynamicProps> {
    using Base = Detail::Texture2dBlurNodeImpl<Slots, OwnStaticProps, OwnDynamicProps>;

public:
    using Requirement = BlurRequirement;
    static constexpr std::uint16_t currentVersion = recordVersion;

    std::uint16_t formatVersion() const override { return currentVersion; }
    // Records of older versions: the head the kinds share, then the rest as the kind reads it.
    void readProps(DemoReader& reader, std::uint16_t version) override {
        if (version >= currentVersion) {
            Base::readProps(reader, version);
            return;
        }
        BlurRecords::readHead(*this, reader, version);
        readOlderProps(reader, version);
    }
    // The alpha flag and the tile size into the blur passes; acquires their shader set. A kind
    // that sets more of the passes defines its own.
    void init() override {
        applyAlphaAndSize();
        passes_.selectShaders();
    }
    // The alpha flag or the tile size into the blur passes. A kind with more static properties
    // that the passes take defines its own.
    void staticPropChanged(StaticProperty* property) override { alphaOrSizeChanged(property); }
    // Defined by each kind.
    void render() override;
    // While a play is prepared, a radius of a kernel size that the blur has not drawn yet asks
    // for a prepared frame at that time (RenderStatics::requestPreparedFrame).
    void dynamicPropChanged(DynamicProperty* property) override {
        if (property == this->template typedDynamicProp<Slots::radius>() &&
            RenderStatics::preparing() && passes_.meetsNewKernel(radius()))
            RenderStatics::requestPreparedFrame();
    }

    // The work targets of the blur passes.
    void createResources() override { passes_.ensureTargets(); }
    void releaseResources() override { passes_.releaseTargets(); }

    const Util::BlurPasses& passes() const { return passes_; }

protected:
    // Blur passes over the weight function: work size 256, sRGB format, no flag set.
    explicit Texture2dBlurNode(Util::BlurWeightFunction weight)
        : passes_(std::move(weight), 256, GL_SRGB, false, false, false) {
        this->template typedInput<Slots::image>()->configure("", 1, 1, 1);
        this->template typedStaticProp<Slots::alpha>()->init("", false);
        this->template typedStaticProp<Slots::tileSize>()->init("", 16, 2048, 512);
        this->template typedDynamicProp<Slots::radius>()->init("", 0.0f, 16.0f, 0.0f);
        initProperties();
    }

    // Pushes the alpha flag and the tile size into the blur passes.
    void applyAlphaAndSize() {
        passes_.setAlpha(this->template typedStaticProp<Slots::alpha>()->value());
        passes_.setSize(this->template typedStaticProp<Slots::tileSize>()->value());
    }

    // The alpha flag or the tile size, when the property is one of them: pushed into the passes.
    void alphaOrSizeChanged(const StaticProperty* property) {
        if (property == this->template typedStaticProp<Slots::alpha>())
            passes_.setAlpha(this->template typedStaticProp<Slots::alpha>()->value());
        else if (property == this->template typedStaticProp<Slots::tileSize>())
            passes_.setSize(this->template typedStaticProp<Slots::tileSize>()->value());
    }

    // The source on the input, or null.
    Texture2dSource* connected() const {
        auto& input = *this->template typedInput<Slots::image>();
        return input.sinkCount() > 0 ? input.typedSink(0).kindSource() : nullptr;
    }

    float radius() const { return this->template typedDynamicProp<Slots::radius>()->value(); }

    // The interval property, scaled with the viewport height when the scaling flag says so.
    float interval() const {
        return heightScaledInterval(
            this->template typedDynamicProp<Slots::interval>()->value(),
            this->template typedStaticProp<Slots::scaleWithHeight>()->value(),
            glStateCache.viewport.height);
    }

    // The work format for the texture: the target format chosen for its unsized, uncompressed
    // base.
    void useFormatOf(const Ky::Texture& texture) {
        passes_.setFormat(Util::chooseTextureFormatOf(texture.internalFormat()));
    }

    // The source's texture when it has a GL name; else null.
    static std::shared_ptr<Ky::Texture> usableTexture(Texture2dSource& source) {
        std::shared_ptr<Ky::Texture> texture = source.texture();
        if (!texture || texture->id() == 0)
            return nullptr;
        return texture;
    }

    Util::BlurPasses passes_;

private:
    // Defined by each kind: initialises the properties but the alpha flag (false), the tile size
    // (512, 16 to 2048) and the radius (0, 0 to 16); reads what follows the head of an older
    // record.
    void initProperties();
    void readOlderProps(DemoReader& reader, std::uint16_t version);
};

// The names of a blur node class: its key (also its typeKey), its label, the key files of older
// versions use for it (none when null) and its weight function.
struct BlurKernelNames {
    const char* key;
    const char* label;
    const char* olderKey;
    double (*weight)(double);
};

namespace Detail {

template <class Kind, const BlurKernelNames& names, bool = names.olderKey != nullptr>
class BlurKernelNodeImpl : public Kind {
public:
    static constexpr const char* key = names.key;

    BlurKernelNodeImpl() : Kind(names.weight) {}
    const char* label() const override { return names.label; }
    const char* typeKey() const override { return key; }
};

template <class Kind, const BlurKernelNames& names>
class BlurKernelNodeImpl<Kind, names, true> final
    : public BlurKernelNodeImpl<Kind, names, false> {
public:
    static constexpr const char* olderKeys[] = {names.olderKey};
};

} // namespace Detail

// The node of a blur kind with one kernel, under the given names (see node_registration.h for
// key and olderKeys).
template <class Kind, const BlurKernelNames& names>
using BlurKernelNode = Detail::BlurKernelNodeImpl<Kind, names>;

} // namespace Kyed::Effect
