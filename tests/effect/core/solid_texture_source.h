/*
 * Wraps one texture as a node that a test can attach wherever a 2D texture source is wanted. The
 * constructor builds the texture and texture() hands out that same shared object on later calls.
 */
#pragma once
// Test support for drawing tests: a 2D texture source whose texture is 8 x 8 texels of one
// colour, sampled nearest.

#include "effect/core/graph/node_impl.h"
#include "effect/core/streams/texture_source.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/texture_target.h"

#include <memory>
#include <vector>

namespace NodeTest {

class SolidTexture
    : public Kyed::Effect::NodeImpl<
          Kyed::Effect::Texture2dSource, Kyed::Effect::Detail::EmptyTypes<void>,
          Kyed::Effect::Detail::EmptyTypes<void>, Kyed::Effect::Detail::EmptyTypes<void>> {
public:
    explicit SolidTexture(const KyTest::Rgba8& colour) {
        // The 64 texels fill the 8 x 8 image created below, so both have to change together. At
        // four bytes a texel a row is 32 bytes, which fits GL's default unpack alignment of 4.
        const std::vector<KyTest::Rgba8> texels(64, colour);
        texture_ = Ky::Texture::fromDesc(Ky::TextureDesc::create2d(texels.data(), GL_RGBA8, 8, 8,
                                                                   GL_RGBA, GL_UNSIGNED_BYTE,
                                                                   KyTest::nearestTextureParams()));
    }
    const char* label() const override { return "solid"; }
    std::shared_ptr<Ky::Texture> texture() override { return texture_; }

private:
    std::shared_ptr<Ky::Texture> texture_;
};

} // namespace NodeTest
