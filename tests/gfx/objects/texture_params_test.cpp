// The default texture parameters and how they compare and hash (no OpenGL needed).

#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture.h"
#include "gfx/objects/texture_cache.h"

#include <gtest/gtest.h>

#include <cmath>

namespace texture_params_test {

namespace {

TEST(TextureParams, DefaultsAndEquality) {
    const Ky::TextureParams& d = Ky::TextureParams::defaults;
    EXPECT_EQ(d.minFilter, GLenum(GL_LINEAR_MIPMAP_NEAREST));
    EXPECT_EQ(d.magFilter, GLenum(GL_LINEAR));
    EXPECT_EQ(d.wrapS, GLenum(GL_REPEAT));
    EXPECT_EQ(d.wrapR, GLenum(GL_REPEAT));
    EXPECT_FALSE(d.compress);
    // One half is exact in binary, so comparing the floats for equality is sound.
    EXPECT_EQ(d.priority, 0.5f);
    EXPECT_TRUE(d.srgb);
    EXPECT_EQ(d.maxAnisotropy, 1.0f);
    Ky::TextureParams zero = d;
    zero.priority = 0.0f;
    Ky::TextureParams negativeZero = d;
    negativeZero.priority = -0.0f;
    EXPECT_EQ(zero, negativeZero);
    // The two zeros compare equal but differ in their sign bit. Equal keys must hash alike, so a
    // hash over the raw bytes would fail here.
    EXPECT_EQ(TextureCacheKeyHash()({"a", 1, 0, GL_TEXTURE_2D, zero}),
              TextureCacheKeyHash()({"a", 1, 0, GL_TEXTURE_2D, negativeZero}));
    Ky::TextureParams nan = d;
    nan.maxAnisotropy = std::nanf("");
    // NaN differs from itself, so parameters holding it are unequal even to themselves; comparing
    // them byte by byte would say otherwise.
    EXPECT_NE(nan, nan);
}

} // namespace

} // namespace texture_params_test
