#pragma once
// What the drawing blur nodes share (the image, full-screen and focal blurs): they draw the
// texture of the 2D texture source on their one input, blurred by the kernel of their weight
// function through a Util::BlurPasses of their own. Their property lists differ, but start alike:
// static property 0 is the alpha flag, 1 the tile size and 2 the scaling of the interval with the
// viewport height; dynamic property 0 is the radius and 1 the interval.
//
// The blur passes are a member, so they are destroyed before the name, the properties and the
// input. No GL work happens before init.

#include "effect/core/blur/blur_passes.h"
#include "effect/core/graph/input_impl.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/streams/draw_source.h"
#include "effect/core/streams/texture_sinks.h"
#include "effect/core/streams/texture_source.h"
#include "effect/core/util/texture_format_choice.h"
#include "effect/nodes/post/blur_geometry.h"
#include "gfx/gl_api.h"
#include "gfx/gl_state_cache.h"
#include "gfx/texture.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace Kyed::Effect {

template <class StaticProps, class DynamicProps>
class Texture2dBlurNode
    : public NodeImpl<DrawSource, InputTypes<Texture2dSink>, StaticProps, DynamicProps> {
public:
    // The work targets of the blur passes.
    void createResources() override { passes_.ensureTargets(); }
    void releaseResources() override { passes_.releaseTargets(); }

    const Util::BlurPasses& passes() const { return passes_; }

protected:
    // Blur passes over the weight function: work size 256, sRGB format, no flag set.
    explicit Texture2dBlurNode(Util::BlurWeightFunction weight)
        : passes_(std::move(weight), 256, GL_SRGB, false, false, false) {
        this->template typedInput<0>()->configure("", 1, 1, 1);
    }

    // Pushes the alpha flag and the tile size into the blur passes.
    void applyAlphaAndSize() {
        passes_.setAlpha(this->template typedStaticProp<0>()->value());
        passes_.setSize(this->template typedStaticProp<1>()->value());
    }

    // The alpha flag or the tile size, when the property is one of them: pushed into the passes.
    void alphaOrSizeChanged(const StaticProperty* property) {
        if (property == this->template typedStaticProp<0>())
            passes_.setAlpha(this->template typedStaticProp<0>()->value());
        else if (property == this->template typedStaticProp<1>())
            passes_.setSize(this->template typedStaticProp<1>()->value());
    }

    // The source on the input, or null.
    Texture2dSource* connected() const {
        auto& input = *this->template typedInput<0>();
        return input.sinkCount() > 0 ? input.typedSink(0).kindSource() : nullptr;
    }

    float radius() const { return this->template typedDynamicProp<0>()->value(); }

    // The interval property, scaled with the viewport height when static property 2 says so.
    float interval() const {
        return heightScaledInterval(this->template typedDynamicProp<1>()->value(),
                                    this->template typedStaticProp<2>()->value(),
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
};

} // namespace Kyed::Effect
