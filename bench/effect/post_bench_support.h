#pragma once
// What the benchmarks of the post-processing nodes share: a texture source handing out a fixed
// texture, nearest sampling parameters, a frame buffer of its own to draw into, and the timed loop
// that counts what the frames allocate.

#include "base/allocation.h"
#include "effect/core/graph/node_impl.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/state/gl_state_cache.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <utility>

namespace PostBench {

using namespace Kyed::Effect;

// A texture source of one kind handing out a fixed texture.
template <class Kind>
class FixedTexture : public NodeImpl<Kind, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
                                     Detail::EmptyTypes<void>> {
public:
    explicit FixedTexture(std::shared_ptr<Ky::Texture> texture) : texture_(std::move(texture)) {}
    const char* label() const override { return "fixed"; }
    std::shared_ptr<Ky::Texture> texture() override { return texture_; }

private:
    std::shared_ptr<Ky::Texture> texture_;
};

inline Ky::TextureParams nearest() {
    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.minFilter = params.magFilter = GL_NEAREST;
    params.wrapS = params.wrapT = params.wrapR = GL_CLAMP_TO_EDGE;
    params.srgb = false;
    return params;
}

// A frame buffer of its own bound with a viewport of its size while alive.
class Target {
public:
    Target(int width, int height)
        : colour_(Ky::Texture::create2d(GL_RGBA8, width, height, nearest(), false)),
          frameBuffer_(Ky::FrameBuffer::create()), savedFramebuffer_(glStateCache.drawFramebuffer),
          savedViewport_(glStateCache.viewport) {
        frameBuffer_->attachColorTexture(0, colour_, 0, 0);
        glStateCache.bindFramebuffer(frameBuffer_->id());
        glStateCache.setViewport(0, 0, width, height);
    }
    ~Target() {
        glStateCache.bindFramebuffer(savedFramebuffer_);
        glStateCache.setViewport(savedViewport_);
    }

private:
    std::shared_ptr<Ky::Texture> colour_;
    std::shared_ptr<Ky::FrameBuffer> frameBuffer_;
    std::uint32_t savedFramebuffer_;
    GlStateCache::Box savedViewport_;
};

// Three untimed frames first (the driver compiles its shader variants in the first ones), then one
// frame per iteration; "blocksAllocated" counts the heap blocks the timed frames handed out, even
// if freed again.
template <class Frame> void timeFrames(benchmark::State& state, Frame&& frame) {
    for (int warm = 0; warm < 3; ++warm)
        frame();
    const std::uint64_t before = totalAllocationCount();
    for (auto _ : state)
        frame();
    // Read before the counters' map allocates its entries.
    const std::uint64_t blocks = totalAllocationCount() - before;
    state.counters["blocksAllocated"] = double(blocks);
}

} // namespace PostBench
