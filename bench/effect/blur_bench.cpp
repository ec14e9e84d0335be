// The cost of the tiled two-pass blur against a plain single-pass 2D shader of the same kernel:
// a radius-8 Gaussian blur of a 512 x 512 texture into a 512 x 512 frame buffer, 17 taps per pass
// against 17 x 17 taps in one pass. The two-pass blur must cost at most half as much. Each
// iteration ends with glFinish, so the times are those of the driver's work.
//
// Also the cost of a blur's shader set: building it for the first user of a kind, and taking it
// for a second user of the same kind while the first holds it, which compiles nothing.
//
// The blurs need an OpenGL context: the hidden window of bench_gl_window.h (under Xvfb without a
// display). Run them alone: "ky_benchmarks --benchmark_filter=Blur".

#include "base/data_bank.h"
#include "bench/player/bench_gl_window.h"
#include "effect/core/blur/blur_kernel.h"
#include "effect/core/blur/blur_passes.h"
#include "effect/core/blur/blur_shaders.h"
#include "effect/core/util/full_screen_quad.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/shaders/program.h"
#include "gfx/shaders/shader.h"
#include "gfx/state/gl_state_cache.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace blur_bench {

namespace {

using namespace Kyed::Effect::Util;

constexpr int side = 512;
constexpr float radius = 8;

// The kernel in one pass: every tap of the 17 x 17 square weighted by the product of the
// separable weights.
const char* const singlePassSource = R"(#version 120
uniform sampler2D texture;
uniform vec2 texel;
uniform float coefficients[17];
varying vec2 v_tex_coord;

void main() {
    vec4 sum = vec4(0.0);
    for (int j = 0; j < 17; ++j) {
        for (int i = 0; i < 17; ++i) {
            vec2 offset = vec2(float(i - 8), float(j - 8)) * texel;
            sum += texture2D(texture, v_tex_coord + offset) * coefficients[i] * coefficients[j];
        }
    }
    gl_FragColor = sum;
}
)";

// The source texture, the target frame buffer bound with a viewport of its size, while alive.
class BlurScene {
public:
    BlurScene() {
        std::vector<std::uint8_t> texels(std::size_t(side) * side * 4);
        for (std::size_t i = 0; i < texels.size(); ++i)
            texels[i] = std::uint8_t((i * 2654435761u) >> 24);
        Ky::TextureParams params = Ky::TextureParams::defaults;
        params.minFilter = GL_NEAREST;
        params.magFilter = GL_NEAREST;
        params.wrapS = params.wrapT = GL_CLAMP_TO_EDGE;
        params.srgb = false;
        source_ = Ky::Texture::fromDesc(Ky::TextureDesc::create2d(
            texels.data(), GL_RGBA8, side, side, GL_RGBA, GL_UNSIGNED_BYTE, params));
        target_ = Ky::Texture::create2d(GL_RGBA8, side, side, params, false);
        frameBuffer_ = Ky::FrameBuffer::create();
        frameBuffer_->attachColorTexture(0, target_, 0, 0);
        savedFramebuffer_ = glStateCache.drawFramebuffer;
        savedViewport_ = glStateCache.viewport;
        glStateCache.bindFramebuffer(frameBuffer_->id());
        glStateCache.setViewport(0, 0, side, side);
    }
    ~BlurScene() {
        glStateCache.bindFramebuffer(savedFramebuffer_);
        glStateCache.setViewport(savedViewport_);
    }

    std::uint32_t source() const { return source_->id(); }

private:
    std::shared_ptr<Ky::Texture> source_;
    std::shared_ptr<Ky::Texture> target_;
    std::shared_ptr<Ky::FrameBuffer> frameBuffer_;
    std::uint32_t savedFramebuffer_ = 0;
    GlStateCache::Box savedViewport_;
};

bool haveContext(benchmark::State& state) {
    BenchGlWindow& window = benchGlWindow();
    if (!window.ok())
        state.SkipWithError(window.error().c_str());
    return window.ok();
}

void BM_BlurTwoPassTiled(benchmark::State& state) {
    if (!haveContext(state))
        return;
    BlurScene scene;
    BlurPasses blur(gaussianWeight, std::int32_t(state.range(0)), GL_RGBA8, false, false, false);
    blur.blur(scene.source(), {0, 0, side, side}, radius, 1); // builds the set and the targets
    glFinish();
    for (auto _ : state) {
        blur.blur(scene.source(), {0, 0, side, side}, radius, 1);
        glFinish();
    }
    state.counters["taps_per_pixel"] = 2 * 17;
}
BENCHMARK(BM_BlurTwoPassTiled)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BlurSinglePass2d(benchmark::State& state) {
    if (!haveContext(state))
        return;
    BlurScene scene;
    Kyed::Effect::DataBank bank(nullptr, 0);
    auto program = Ky::Program::create();
    program->addShader(Ky::Shader::load(GL_VERTEX_SHADER, "post-v.glsl", true, bank));
    auto fragment = Ky::Shader::create(GL_FRAGMENT_SHADER);
    fragment->setSource(singlePassSource);
    fragment->compile();
    program->addShader(fragment);
    program->link();

    const BlurKernel kernel = blurKernel(gaussianWeight, radius);
    float coefficients[17];
    for (int i = 0; i < 17; ++i)
        coefficients[i] = kernel.weights[i < 8 ? 8 - i : i - 8];
    glStateCache.useProgram(program->id());
    glUniform1i(program->uniformLocation("texture", true), 0);
    glUniform2f(program->uniformLocation("texel", true), 1.0f / side, 1.0f / side);
    glUniform1fv(program->uniformLocation("coefficients", true), 17, coefficients);
    glStateCache.bindTexture2dAtUnit(0, scene.source());
    glStateCache.setMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    drawFullScreenQuad();
    glFinish();
    for (auto _ : state) {
        drawFullScreenQuad();
        glFinish();
    }
    glStateCache.bindTexture2dAtUnit(0, 0);
    glStateCache.useProgram(0);
    state.counters["taps_per_pixel"] = 17 * 17;
}
BENCHMARK(BM_BlurSinglePass2d)->Unit(benchmark::kMillisecond)->UseRealTime();

// Building the shader set of a kind for its first user (and dropping it at its last release).
void BM_BlurShaderSetFirstUser(benchmark::State& state) {
    if (!haveContext(state))
        return;
    for (auto _ : state) {
        BlurPasses blur(gaussianWeight, 256, GL_RGBA8, false, false, false);
        blur.selectShaders();
    }
}
BENCHMARK(BM_BlurShaderSetFirstUser)->Unit(benchmark::kMillisecond)->Iterations(3);

// A second user of the same kind while the first holds the set: no compiling, no linking.
void BM_BlurShaderSetSecondUser(benchmark::State& state) {
    if (!haveContext(state))
        return;
    BlurPasses first(gaussianWeight, 256, GL_RGBA8, false, false, false);
    first.selectShaders();
    const std::uint32_t firstProgram = first.shaders()->programs[0]->id();
    for (auto _ : state) {
        BlurPasses second(boxWeight, 256, GL_RGBA8, false, false, false);
        second.selectShaders();
        benchmark::DoNotOptimize(second.shaders());
    }
    if (first.shaders()->programs[0]->id() != firstProgram)
        state.SkipWithError("the set was built again");
}
BENCHMARK(BM_BlurShaderSetSecondUser)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace blur_bench
