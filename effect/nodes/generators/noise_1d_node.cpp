/*
 * Builds a one-dimensional texture of repeatable white noise on the CPU. createResources() takes
 * the width from the size prop, fills a temporary array of that length and hands it to the
 * texture, which the node holds until releaseResources().
 */
#include "effect/nodes/generators/noise_1d_node.h"

#include "base/block_pool.h"
#include "effect/core/graph/node_registration.h"
#include "effect/core/util/gradient_noise.h"
#include "effect/core/util/target_size.h"
#include "effect/nodes/generators/luminance_upload.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture.h"

namespace Kyed::Effect {

namespace {

constexpr std::uint32_t whiteNoiseSeed = 23;

} // namespace

Noise1dNode::Noise1dNode() {
    typedStaticProp<Noise1dNodeSlots::textureSize>()->init("", 128);
}

std::int32_t Noise1dNode::width() const {
    return Util::textureSide(typedStaticProp<Noise1dNodeSlots::textureSize>()->value());
}

void fillWhiteNoise(float* texels, std::size_t count) {
    // The generator is local, so each call restarts the sequence: a width of 64 holds the first 64
    // values of a width of 128.
    Util::ParkMillerRandom random(whiteNoiseSeed);
    for (std::size_t i = 0; i < count; ++i)
        texels[i] = random.next();
}

void Noise1dNode::createResources() {
    const std::int32_t n = width();
    Kyen::PooledVector<float> texels(static_cast<std::size_t>(n));
    fillWhiteNoise(texels.data(), texels.size());
    texture_ = Ky::Texture::fromDesc(Ky::TextureDesc::create1d(
        texels.data(), GL_LUMINANCE, n, GL_LUMINANCE, GL_FLOAT, luminanceTextureParams()));
}

void Noise1dNode::releaseResources() {
    // This gives up the node's own reference; a consumer still holding the shared pointer keeps
    // the texture alive.
    texture_.reset();
}

void registerNoise1dNode(NodeRegistry& registry) {
    registerNodeClasses<Noise1dNode>(registry);
}

} // namespace Kyed::Effect
