// A hundred frames of each blur node (image, full-screen, focal and cube-map blur) drawing into a
// 128 x 128 frame buffer: the time per frame, and the heap blocks that the frames allocate, which
// must be none ("blocksAllocated" 0). Three frames are drawn before the timing starts: they build
// the shader set and the work targets, and let the driver compile its variants of the programs.
//
// The nodes need an OpenGL context: the hidden window of bench_gl_window.h (under Xvfb without a
// display). Run them alone: "ky_benchmarks --benchmark_filter=BlurNode".

#include "base/allocation.h"
#include "bench/effect/post_bench_support.h"
#include "bench/player/bench_gl_window.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/streams/texture_source.h"
#include "effect/nodes/post/cube_blur_nodes.h"
#include "effect/nodes/post/focal_blur_nodes.h"
#include "effect/nodes/post/full_blur_nodes.h"
#include "effect/nodes/post/image_blur_nodes.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/state/gl_state_cache.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace blur_nodes_bench {

namespace {

using namespace Kyed::Effect;
using namespace PostBench;

constexpr int side = 128;

std::vector<std::uint8_t> noise() {
    std::vector<std::uint8_t> texels(std::size_t(side) * side * 4);
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = std::uint8_t((i * 2654435761u) >> 24);
    return texels;
}

std::shared_ptr<Ky::Texture> image() {
    const std::vector<std::uint8_t> texels = noise();
    return Ky::Texture::fromDesc(Ky::TextureDesc::create2d(texels.data(), GL_RGBA8, side, side,
                                                           GL_RGBA, GL_UNSIGNED_BYTE, nearest()));
}

std::shared_ptr<Ky::Texture> cube() {
    auto made = Ky::Texture::createCube(GL_RGBA8, side, side, nearest(), false);
    const std::vector<std::uint8_t> texels = noise();
    glStateCache.bindTexture(GL_TEXTURE_CUBE_MAP, made->id());
    for (GLenum face = 0; face < 6; ++face) {
        glTexSubImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, 0, 0, side, side, GL_RGBA,
                        GL_UNSIGNED_BYTE, texels.data());
    }
    glStateCache.bindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return made;
}

// Makes the source's texture once the context exists, connects the source, starts the node with
// radius 4 and runs the frames: three before the timing, then one per iteration, each ended by
// glFinish. A cube-map node is asked for its texture after the evaluated flag is cleared, as the
// renderer does at each frame; the others are drawn.
template <class NodeType> void BM_BlurNode(benchmark::State& state) {
    constexpr bool cubeMap = std::is_base_of_v<TextureCubeSource, NodeType>;
    using SourceKind = std::conditional_t<cubeMap, TextureCubeSource, Texture2dSource>;
    BenchGlWindow& window = benchGlWindow();
    if (!window.ok()) {
        state.SkipWithError(window.error().c_str());
        return;
    }
    Target target(side, side);
    FixedTexture<SourceKind> source(cubeMap ? cube() : image());
    NodeType node;
    source.connect(node.input(0)->sink(0));
    node.initOnce();
    node.setActive(true);
    dynamic_cast<BoundedFloatPropBase&>(*node.dynamicProp(0)).setValue(4);
    const auto frame = [&node] {
        if constexpr (cubeMap) {
            node.setEvaluated(false);
            benchmark::DoNotOptimize(node.texture());
        } else {
            node.render();
        }
        glFinish();
    };
    PostBench::timeFrames(state, frame);
    node.setActive(false);
}
BENCHMARK_TEMPLATE(BM_BlurNode, GaussianBlurNode)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BlurNode, FullBoxBlurNode)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BlurNode, FocalGaussianBlurNode)
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BlurNode, CubeGaussianBlurNode)
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

} // namespace

} // namespace blur_nodes_bench
