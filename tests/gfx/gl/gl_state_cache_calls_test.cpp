// Which GL calls the state cache makes: redundant changes make none, the always-applied items
// always reach GL, and the unit, scissor, frame-buffer, light and attribute operations make
// exactly their calls.

#include "tests/support/gl_state_comparison.h"
#include "tests/support/gl_state_test_support.h"

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_context.h"
#include "gfx/state/gl_state_cache.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

namespace KyTest::gl_state_cache_calls_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using GlStateCacheCallsTest = GlStateTest;

// Every set operation of the cache, called with the value the cache already holds.
void setEverythingToItself(GlStateCache& c) {
    // Arguments come from this copy, not from c, so they stay the same even if a setter changes c.
    // Setters that reach GL on every call, such as setColor, have no place here, since the caller
    // expects no call at all.
    const GlStateCache same = c;
    c.setColorMask(same.writeMasks & GlStateCache::redWriteBit,
                   same.writeMasks & GlStateCache::greenWriteBit,
                   same.writeMasks & GlStateCache::blueWriteBit,
                   same.writeMasks & GlStateCache::alphaWriteBit);
    c.setDepthMask(same.isDepthMaskEnabled());
// The item list is included once for each macro: a block defines the macro, lets the list expand
// it for its items, and undefines it for the next block. An item added to the list is thus tested
// without a change here.
#define KY_GL_VALUE(Name, Type, field, setter, call, kind, query, fallback)                        \
    c.setter(Type(same.field));
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_VALUE
#define KY_GL_CAPABILITY(Name, capability) c.set##Name##Enabled(same.is##Name##Enabled());
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_CAPABILITY
#define KY_GL_CLIENT_ARRAY(Name, array) c.set##Name##Enabled(same.is##Name##Enabled());
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_CLIENT_ARRAY
    c.setActiveTexture(same.activeTexture);
    c.setClientActiveTexture(same.clientActiveTexture);
    for (unsigned unit = 0; unit < Ky::glLimits().textureUnitCount; ++unit) {
// Both forms run for each unit, though only one unit is active. As the value is unchanged, neither
// may select the unit, not even for a moment.
#define KY_GL_UNIT_CAPABILITY(Name, capability)                                                    \
    c.set##Name##EnabledAtUnit(unit, same.is##Name##EnabledAtUnit(unit));                          \
    c.set##Name##EnabledAtUnitRestoreActive(unit, same.is##Name##EnabledAtUnit(unit));
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_UNIT_CAPABILITY
// Each target is bound three ways: by its own setter, by that setter's restoring form, and by the
// general one that takes a GL enum.
#define KY_GL_TEXTURE_TARGET(Name, target, query)                                                  \
    c.bind##Name##AtUnit(unit,                                                                     \
                         same.textureBindingAtUnit(unit, GlStateCache::TextureTarget::Name));      \
    c.bind##Name##AtUnitRestoreActive(                                                             \
        unit, same.textureBindingAtUnit(unit, GlStateCache::TextureTarget::Name));                 \
    c.bindTextureAtUnit(unit, target,                                                              \
                        same.textureBindingAtUnit(unit, GlStateCache::TextureTarget::Name));
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_TEXTURE_TARGET
        const bool texCoords = same.isUnitFlagSet(unit, GlStateCache::UnitFlag::TexCoordArray);
        c.setTexCoordArrayEnabledAtUnit(unit, texCoords);
        c.setTexCoordArrayEnabledAtUnitRestoreActive(unit, texCoords);
    }
// The same list again, now for the forms without a unit argument, which act on whatever unit is
// active.
#define KY_GL_UNIT_CAPABILITY(Name, capability) c.set##Name##Enabled(same.is##Name##Enabled());
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_UNIT_CAPABILITY
#define KY_GL_TEXTURE_TARGET(Name, target, query)                                                  \
    c.bind##Name(same.textureBinding(target));                                                     \
    c.bindTexture(target, same.textureBinding(target));
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_TEXTURE_TARGET
    c.setTexCoordArrayEnabled(same.isTexCoordArrayEnabled());
    c.setViewport(same.viewport);
    c.setBlendFunc(same.blendSrc, same.blendDst);
    c.setBlendColor(same.blendColor);
    c.setAlphaFunc(same.alphaFunc, same.alphaRef);
    c.setColorMaterial(same.colorMaterialFace, same.colorMaterialMode);
    // The pair is also set half by half; each half has to keep the other's held value to stay
    // without a call.
    c.setPolygonOffset(same.polygonOffsetFactor, same.polygonOffsetUnits);
    c.setPolygonOffsetFactor(same.polygonOffsetFactor);
    c.setPolygonOffsetUnits(same.polygonOffsetUnits);
    for (unsigned light = 0; light < Ky::glLimits().lightCount; ++light) {
        c.setLight(light, same.lights[light]);
        c.setLightPosition(light, same.lights[light].position);
    }
    c.setLightModelAmbient(same.lightModelAmbient);
#define KY_GL_BUFFER_TARGET(Name, target, query)                                                   \
    c.bind##Name(same.bufferBindingOf(GlStateCache::BufferTarget::Name));                          \
    c.bindBuffer(target, same.bufferBinding(target));
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_BUFFER_TARGET
    c.bindFramebuffer(same.drawFramebuffer);
    // Runs over the full capacity of the record, not the driver's attribute count, so indexes the
    // driver lacks must stay silent too.
    for (unsigned index = 0; index < GlStateCache::vertexAttribCapacity; ++index) {
        c.setVertexAttribArrayEnabled(index, same.isVertexAttribArrayEnabled(index));
        c.setVertexAttribDivisor(index, same.vertexAttribDivisor(index));
    }
}

// The parameter says whether direct state access is on, because the unit forms make different GL
// calls on the two paths.
class RedundantChangesTest : public GlStateTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RedundantChangesTest, AFrameOfRedundantChangesReachesGlZeroTimes) {
    const DirectStateAccess dsa(GetParam());
    // Something other than the defaults in the cache and GL.
    glStateCache.setBlendEnabled(true);
    glStateCache.setTexture2dEnabledAtUnit(3, true);
    glStateCache.setLightEnabled(1, true);
    glStateCache.setVertexAttribArrayEnabled(2, true);
    // Last, since without direct state access the unit form above can leave unit 3 active.
    glStateCache.setActiveTexture(1);

    GlCallCounter counter;
    for (int frame = 0; frame < 3; ++frame)
        setEverythingToItself(glStateCache);
    EXPECT_THAT(callTexts(counter), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(DirectStateAccess, RedundantChangesTest, ::testing::Bool());

TEST_F(GlStateCacheCallsTest, CapabilitySetsCallGlOnlyOnChange) {
    glStateCache.setBlendEnabled(false);
    {
        GlCallCounter counter;
        glStateCache.setBlendEnabled(true);
        glStateCache.setBlendEnabled(true);
        EXPECT_THAT(callTexts(counter), ElementsAre(callText("glEnable", {GL_BLEND})));
    }
    {
        GlCallCounter counter;
        // Every one of the three is a change against the value before it, and each is sent at
        // once, not merged at the end.
        glStateCache.setBlendEnabled(false);
        glStateCache.setBlendEnabled(true);
        glStateCache.setBlendEnabled(false);
        EXPECT_THAT(callTexts(counter),
                    ElementsAre(callText("glDisable", {GL_BLEND}), callText("glEnable", {GL_BLEND}),
                                callText("glDisable", {GL_BLEND})));
    }
}

TEST_F(GlStateCacheCallsTest, ColoursAndMaterialAlwaysReachGl) {
    // Each setter gets the value already held. Both colour forms end in glColor4fv, so the five
    // setters give 2 + 1 + 1 + 1 = 5 calls.
    GlCallCounter counter;
    glStateCache.setColor(glStateCache.color);
    glStateCache.setColor4f(glStateCache.color[0], glStateCache.color[1], glStateCache.color[2],
                            glStateCache.color[3]);
    glStateCache.setClearColor(glStateCache.clearColor);
    glStateCache.setMaterialDiffuseFront(glStateCache.materialColors[2]);
    glStateCache.setMaterialShininessFrontAndBack(glStateCache.materialShininess[0]);
    EXPECT_EQ(counter.count("glColor4fv"), 2u);
    EXPECT_EQ(counter.count("glClearColor"), 1u);
    EXPECT_EQ(counter.count("glMaterialfv"), 1u);
    EXPECT_EQ(counter.count("glMateriali"), 1u);
    EXPECT_EQ(counter.total(), 5u);
}

TEST_F(GlStateCacheCallsTest, NanCountsAsAChangeEveryTime) {
    // NaN is unequal to itself, so a comparison with the held value finds a difference on every
    // call and nothing is skipped.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    GlCallCounter counter;
    glStateCache.setBlendColor4f(0, nan, 0, 1);
    glStateCache.setBlendColor4f(0, nan, 0, 1);
    glStateCache.setLineWidth(nan);
    glStateCache.setLineWidth(nan);
    EXPECT_EQ(counter.count("glBlendColor"), 2u);
    EXPECT_EQ(counter.count("glLineWidth"), 2u);
    counter.clear();
    // Leaving NaN is a change as well: one call for each setter. The repeats then match what is
    // held, which makes 2 in all.
    glStateCache.setBlendColor4f(0, 0, 0, 1);
    glStateCache.setLineWidth(1);
    glStateCache.setBlendColor4f(0, 0, 0, 1);
    glStateCache.setLineWidth(1);
    EXPECT_EQ(counter.total(), 2u);
}

TEST_F(GlStateCacheCallsTest, PairedItemsCallGlWhenEitherValueDiffers) {
    glStateCache.setBlendFunc(GL_ONE, GL_ZERO);
    glStateCache.setPolygonOffset(0, 0);
    glStateCache.setViewport(0, 0, 64, 64);
    GlCallCounter counter;
    glStateCache.setBlendFunc(GL_ONE, GL_ONE);
    glStateCache.setBlendFunc(GL_ONE, GL_ONE);
    // Setting one half sends both, with the other half as held: {2, 0}, then {2, 3}. The full pair
    // (2, 3) is then redundant.
    glStateCache.setPolygonOffsetFactor(2);
    glStateCache.setPolygonOffsetUnits(3);
    glStateCache.setPolygonOffset(2, 3);
    glStateCache.setViewport(0, 0, 64, 65);
    glStateCache.setViewport(0, 0, 64, 65);
    glStateCache.setColorMask(true, true, false, true);
    glStateCache.setColorMask(true, true, false, true);
    EXPECT_THAT(callTexts(counter), ElementsAre(callText("glBlendFunc", {GL_ONE, GL_ONE}),
                                                callText("glPolygonOffset", {2, 0}),
                                                callText("glPolygonOffset", {2, 3}),
                                                callText("glViewport", {0, 0, 64, 65}),
                                                callText("glColorMask", {1, 1, 0, 1})));
}

// ---- Scissor stack ----

TEST_F(GlStateCacheCallsTest, PushedScissorBoxesIntersectWithTheTop) {
    // With no box left on the stack the scissor falls back to the viewport, so this size comes
    // back in the last glScissor call, {0, 0, 256, 256}.
    glStateCache.setViewport(0, 0, 256, 256);
    glStateCache.clearScissorStack();
    GlCallCounter counter;
    glStateCache.pushScissor({0, 0, 100, 100});
    // Cut against the top: x runs from 50 to min(100, 150) = 100, so 50 wide, and y likewise. The
    // next box starts at 200, past the right edge of 100, so its size becomes 0 instead of
    // negative, while its corner stays at 200, 200.
    glStateCache.pushScissor({50, 50, 100, 100});
    glStateCache.pushScissor({200, 200, 10, 10});
    EXPECT_EQ(glStateCache.currentScissor(), (GlStateCache::Box{200, 200, 0, 0}));
    glStateCache.popScissor();
    glStateCache.popScissor();
    glStateCache.popScissor();
    EXPECT_EQ(glStateCache.scissorCount, 0u);
    EXPECT_THAT(callTexts(counter), ElementsAre(callText("glScissor", {0, 0, 100, 100}),
                                                callText("glScissor", {50, 50, 50, 50}),
                                                callText("glScissor", {200, 200, 0, 0}),
                                                callText("glScissor", {50, 50, 50, 50}),
                                                callText("glScissor", {0, 0, 100, 100}),
                                                callText("glScissor", {0, 0, 256, 256})));
}

TEST_F(GlStateCacheCallsTest, ReplacingPushIgnoresTheTop) {
    glStateCache.clearScissorStack();
    glStateCache.pushScissor({0, 0, 10, 10});
    // Cut against the top, 20..25 would miss 0..10 and end up with size 0; the second argument
    // true takes the box as given.
    glStateCache.pushScissor({20, 20, 5, 5}, true);
    EXPECT_EQ(glStateCache.currentScissor(), (GlStateCache::Box{20, 20, 5, 5}));
    glStateCache.clearScissorStack();
}

TEST_F(GlStateCacheCallsTest, PopOnAnEmptyScissorStackDoesNothing) {
    glStateCache.clearScissorStack();
    GlCallCounter counter;
    glStateCache.popScissor();
    EXPECT_EQ(counter.total(), 0u);
    EXPECT_EQ(glStateCache.scissorCount, 0u);
}

TEST_F(GlStateCacheCallsTest, PushOntoAFullScissorStackThrowsAndChangesNothing) {
    glStateCache.clearScissorStack();
    // Replacing pushes give every level a box of its own, with corner i, i, so the one a pop
    // uncovers can be recognised.
    for (int i = 0; i < int(GlStateCache::scissorStackCapacity); ++i)
        glStateCache.pushScissor({i, i, 100, 100}, true);
    const GlStateCache before = glStateCache;
    GlCallCounter counter;
    // The exception has to leave everything as it was: no GL call, same count, same top box.
    EXPECT_THROW(glStateCache.pushScissor({1, 2, 3, 4}), std::runtime_error);
    EXPECT_EQ(counter.total(), 0u);
    EXPECT_EQ(glStateCache.scissorCount, GlStateCache::scissorStackCapacity);
    EXPECT_EQ(glStateCache.currentScissor(), before.currentScissor());
    glStateCache.popScissor();
    // The top box was the last one pushed, with corner 9, so the one under it has corner 8; this
    // ties the expected text to a capacity of 10.
    EXPECT_THAT(callTexts(counter), ElementsAre(callText("glScissor", {8, 8, 100, 100})));
    glStateCache.clearScissorStack();
}

TEST_F(GlStateCacheCallsTest, ScissorBoxesNearTheIntegerLimitsDoNotOverflow) {
    const std::int32_t big = std::numeric_limits<std::int32_t>::max();
    glStateCache.clearScissorStack();
    // The right edge big - 10 + big does not fit in 32 bits, so the edges need a wider type. They
    // are 2 * big - 10 and 2 * big - 5; the smaller one less the new left side, big - 5, leaves a
    // width of big - 5.
    glStateCache.pushScissor({big - 10, 0, big, 10});
    glStateCache.pushScissor({big - 5, 0, big, 10});
    EXPECT_EQ(glStateCache.currentScissor(), (GlStateCache::Box{big - 5, 0, big - 5, 10}));
    glStateCache.clearScissorStack();
}

// ---- Texture units ----

class UnitFormsTest : public GlStateTest, public ::testing::WithParamInterface<bool> {
protected:
    bool directStateAccess() const { return GetParam(); }
};

TEST_P(UnitFormsTest, AtUnitFormLeavesTheUnitSelectedWithoutDirectStateAccess) {
    const DirectStateAccess dsa(directStateAccess());
    glStateCache.setActiveTexture(0);
    glStateCache.setTexture2dEnabledAtUnit(3, false);
    GlCallCounter counter;
    glStateCache.setTexture2dEnabledAtUnit(3, true);
    // One indexed call names the unit itself, so the active unit does not matter and does not
    // change.
    if (directStateAccess()) {
        EXPECT_THAT(callTexts(counter),
                    ElementsAre(callText("glEnableIndexedEXT", {GL_TEXTURE_2D, 3})));
        EXPECT_EQ(glStateCache.activeTexture, 0u);
    } else {
        // The bind path has to select unit 3 first and leaves it selected, which callers must
        // expect.
        EXPECT_THAT(callTexts(counter), ElementsAre(callText("glActiveTexture", {GL_TEXTURE3}),
                                                    callText("glEnable", {GL_TEXTURE_2D})));
        EXPECT_EQ(glStateCache.activeTexture, 3u);
    }
    EXPECT_TRUE(glStateCache.isTexture2dEnabledAtUnit(3));
}

TEST_P(UnitFormsTest, RestoreActiveFormKeepsTheActiveUnit) {
    const DirectStateAccess dsa(directStateAccess());
    glStateCache.setActiveTexture(0);
    glStateCache.setTexture2dEnabledAtUnit(3, false);
    // Set again, because switching the target off may have left unit 3 active.
    glStateCache.setActiveTexture(0);
    GlCallCounter counter;
    // On the bind path the price of restoring is a third call that selects unit 0 again.
    glStateCache.setTexture2dEnabledAtUnitRestoreActive(3, true);
    if (directStateAccess())
        EXPECT_THAT(callTexts(counter),
                    ElementsAre(callText("glEnableIndexedEXT", {GL_TEXTURE_2D, 3})));
    else
        EXPECT_THAT(callTexts(counter), ElementsAre(callText("glActiveTexture", {GL_TEXTURE3}),
                                                    callText("glEnable", {GL_TEXTURE_2D}),
                                                    callText("glActiveTexture", {GL_TEXTURE0})));
    EXPECT_EQ(glStateCache.activeTexture, 0u);
    EXPECT_TRUE(glStateCache.isTexture2dEnabledAtUnit(3));
}

TEST_P(UnitFormsTest, BindingFormsBindOnTheGivenUnit) {
    const DirectStateAccess dsa(directStateAccess());
    GlTextureNames textures(1);
    // Unit 1, not 0, shows that the restoring form returns to the earlier unit and not to a fixed
    // one.
    glStateCache.setActiveTexture(1);
    GlCallCounter counter;
    glStateCache.bindTextureCubeAtUnitRestoreActive(4, textures[0]);
    // The repeat adds nothing: the binding is held already, so there is no unit switch either.
    glStateCache.bindTextureCubeAtUnitRestoreActive(4, textures[0]);
    if (directStateAccess())
        EXPECT_THAT(callTexts(counter),
                    ElementsAre(callText("glBindMultiTextureEXT",
                                         {GL_TEXTURE4, GL_TEXTURE_CUBE_MAP, double(textures[0])})));
    else
        EXPECT_THAT(
            callTexts(counter),
            ElementsAre(callText("glActiveTexture", {GL_TEXTURE4}),
                        callText("glBindTexture", {GL_TEXTURE_CUBE_MAP, double(textures[0])}),
                        callText("glActiveTexture", {GL_TEXTURE1})));
    EXPECT_EQ(glStateCache.activeTexture, 1u);
    EXPECT_EQ(glStateCache.textureBindingAtUnit(4, GlStateCache::TextureTarget::TextureCube),
              textures[0]);
    counter.clear();
    glStateCache.bindTextureCubeAtUnit(4, 0);
    EXPECT_EQ(glStateCache.activeTexture, directStateAccess() ? 1u : 4u);
}

TEST_P(UnitFormsTest, TexCoordArrayFormsUseTheClientActiveUnit) {
    const DirectStateAccess dsa(directStateAccess());
    // Client arrays have a selected unit of their own, set by glClientActiveTexture and apart from
    // glActiveTexture.
    glStateCache.setClientActiveTexture(0);
    GlCallCounter counter;
    glStateCache.setTexCoordArrayEnabledAtUnitRestoreActive(2, true);
    // The flag is already on, so this form makes no call and does not select unit 2.
    glStateCache.setTexCoordArrayEnabledAtUnit(2, true);
    if (directStateAccess())
        EXPECT_THAT(callTexts(counter), ElementsAre(callText("glEnableClientStateIndexedEXT",
                                                             {GL_TEXTURE_COORD_ARRAY, 2})));
    else
        EXPECT_THAT(callTexts(counter),
                    ElementsAre(callText("glClientActiveTexture", {GL_TEXTURE2}),
                                callText("glEnableClientState", {GL_TEXTURE_COORD_ARRAY}),
                                callText("glClientActiveTexture", {GL_TEXTURE0})));
    EXPECT_EQ(glStateCache.clientActiveTexture, 0u);
    counter.clear();
    glStateCache.setTexCoordArrayEnabledAtUnit(2, false);
    EXPECT_EQ(glStateCache.clientActiveTexture, directStateAccess() ? 0u : 2u);
}

INSTANTIATE_TEST_SUITE_P(DirectStateAccess, UnitFormsTest, ::testing::Bool());

TEST_F(GlStateCacheCallsTest, TargetsThatAreNotCachedAreIgnored) {
    GlTextureNames textures(1);
    const GlStateCache before = glStateCache;
    GlCallCounter counter;
    // Ignored means not passed on to GL either: a rectangle texture or texture buffer is neither
    // bound nor recorded.
    glStateCache.bindBuffer(GL_TEXTURE_BUFFER, 5);
    glStateCache.bindTexture(GL_TEXTURE_RECTANGLE, textures[0]);
    glStateCache.bindTextureAtUnit(2, GL_TEXTURE_RECTANGLE, textures[0]);
    glStateCache.bindTextureAtUnitRestoreActive(2, GL_TEXTURE_RECTANGLE, textures[0]);
    glStateCache.bindTextureHandle(
        std::make_shared<FakeGlObject>(FakeGlObject{GL_TEXTURE_RECTANGLE, textures[0]}));
    glStateCache.bindTextureHandle(std::shared_ptr<FakeGlObject>());
    glStateCache.bindBuffer(std::shared_ptr<FakeGlObject>());
    EXPECT_EQ(counter.total(), 0u);
    EXPECT_EQ(glStateCache.bufferBinding(GL_TEXTURE_BUFFER), 0u);
    EXPECT_EQ(glStateCache.textureBinding(GL_TEXTURE_RECTANGLE), 0u);
    EXPECT_THAT(differencesBetween(before, glStateCache), IsEmpty());
}

TEST_F(GlStateCacheCallsTest, HandleFormsBindTargetAndName) {
    GlTextureNames textures(1);
    glStateCache.setActiveTexture(0);
    GlCallCounter counter;
    glStateCache.bindTextureHandle(
        std::make_shared<FakeGlObject>(FakeGlObject{GL_TEXTURE_3D, textures[0]}));
    EXPECT_THAT(callTexts(counter),
                ElementsAre(callText("glBindTexture", {GL_TEXTURE_3D, double(textures[0])})));
    EXPECT_EQ(glStateCache.textureBinding(GL_TEXTURE_3D), textures[0]);
}

// ---- Frame buffers ----

class FramebufferBindingTest : public GlStateTest {
protected:
    // Both bindings go back to 0 before the name is deleted; the deletion bypasses the cache,
    // which could otherwise keep a dead name.
    void TearDown() override {
        glStateCache.bindFramebuffer(0);
        glStateCache.bindReadFramebuffer(0);
        if (framebuffer_)
            glDeleteFramebuffersEXT(1, &framebuffer_);
        GlStateTest::TearDown();
    }

    // Made on first use, so a test that needs no frame buffer creates none. 0 stands for not made
    // yet, as GL never hands out 0 as a name.
    GLuint framebuffer() {
        if (!framebuffer_)
            glGenFramebuffersEXT(1, &framebuffer_);
        return framebuffer_;
    }

private:
    GLuint framebuffer_ = 0;
};

TEST_F(FramebufferBindingTest, BindingTheBoundFrameBufferDoesNothing) {
    GlCallCounter counter;
    glStateCache.bindFramebuffer(glStateCache.drawFramebuffer);
    glStateCache.bindReadFramebuffer(glStateCache.readFramebuffer);
    EXPECT_EQ(counter.total(), 0u);
}

TEST_F(FramebufferBindingTest, ANewBindingTakesTheSrgbSettingWhenTheFrameBufferDoesTheTransfer) {
    // A copy of the current features is changed so that hasSrgbFramebuffer holds, which the ASSERT
    // confirms before anything is tested.
    Ky::GlFeatures features = currentGlFeatures();
    features.driverQuirk = 0;
    features.extensions[Ky::GlExtension::ExtTextureSrgb] = true;
    features.extensions[Ky::GlExtension::ArbFramebufferSrgb] = true;
    const Ky::GlFeatureOverride srgbDriver(features);
    ASSERT_TRUE(hasSrgbFramebuffer());
    glStateCache.setFramebufferSrgbEnabled(true);
    const GLuint name = framebuffer();
    GlCallCounter counter;
    glStateCache.bindFramebuffer(name);
    // The sRGB setting is already on, yet it is switched off and on again after the bind, so that
    // it is sent anew for the frame buffer now bound.
    EXPECT_THAT(callTexts(counter),
                ElementsAre(callText("glBindFramebufferEXT", {GL_FRAMEBUFFER_EXT, double(name)}),
                            callText("glDisable", {GL_FRAMEBUFFER_SRGB}),
                            callText("glEnable", {GL_FRAMEBUFFER_SRGB})));
    EXPECT_EQ(glStateCache.readFramebuffer, name); // GL_FRAMEBUFFER_EXT binds for reading too
    counter.clear();
    glStateCache.bindReadFramebuffer(name);
    EXPECT_EQ(counter.total(), 0u);
    // Only the read binding differs, so just that target is bound, and the sRGB setting is not
    // sent.
    glStateCache.bindReadFramebuffer(0);
    EXPECT_THAT(callTexts(counter),
                ElementsAre(callText("glBindFramebufferEXT", {GL_READ_FRAMEBUFFER_EXT, 0})));
    counter.clear();
    glStateCache.bindFramebuffer(0);
    glStateCache.setFramebufferSrgbEnabled(false);
    // The one glEnable comes from the return to frame buffer 0, which sends the setting again;
    // switching it off afterwards needs only a glDisable.
    EXPECT_EQ(counter.count("glEnable"), 1u);
}

TEST_F(FramebufferBindingTest, NoSrgbCallsWhenTheFrameBufferDoesNoTransfer) {
    Ky::GlFeatures features = currentGlFeatures();
    features.driverQuirk = 1;
    const Ky::GlFeatureOverride mesaDriver(features);
    ASSERT_FALSE(hasSrgbFramebuffer());
    // The bit is set in the record directly, as if the setting were on, without a call to GL. The
    // bind must then ignore it. It is cleared the same way at the end, as GL never heard of it.
    glStateCache.capabilities |= 1u << unsigned(GlStateCache::Capability::FramebufferSrgb);
    const GLuint name = framebuffer();
    GlCallCounter counter;
    glStateCache.bindFramebuffer(name);
    EXPECT_THAT(callTexts(counter),
                ElementsAre(callText("glBindFramebufferEXT", {GL_FRAMEBUFFER_EXT, double(name)})));
    glStateCache.capabilities &= ~(1u << unsigned(GlStateCache::Capability::FramebufferSrgb));
}

// ---- Lights ----

TEST_F(GlStateCacheCallsTest, LightPositionIsSetUnderAnIdentityModelview) {
    const float cached[4] = {1, 2, 3, 1};
    glStateCache.setLightPosition(2, cached);
    glStateCache.setMatrixMode(GL_PROJECTION);
    // The modelview is changed behind the cache, then the mode returns to projection, which is
    // what the cache still records.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(5, 6, 7);
    glMatrixMode(GL_PROJECTION);
    GLfloat modelviewBefore[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelviewBefore);
    {
        GlCallCounter counter;
        // A held position makes no call, though the modelview has changed since: the cache
        // compares the position alone.
        glStateCache.setLightPosition(2, cached);
        EXPECT_EQ(counter.total(), 0u);
    }
    const float moved[4] = {-4, 0.5f, 2, 0};
    {
        GlCallCounter counter;
        // glLightfv transforms a position by the modelview matrix of the moment. The setter
        // therefore pushes that matrix, works under an identity and pops it.
        glStateCache.setLightPosition(2, moved);
        EXPECT_EQ(counter.count("glLightfv"), 1u);
        EXPECT_EQ(counter.count("glPushMatrix"), 1u);
        EXPECT_EQ(counter.count("glPopMatrix"), 1u);
    }
    GLfloat position[4];
    glGetLightfv(GL_LIGHT2, GL_POSITION, position);
    EXPECT_THAT(position, ::testing::ElementsAreArray(moved));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_PROJECTION);
    EXPECT_EQ(glStateCache.matrixMode, GLenum(GL_PROJECTION));
    GLfloat modelviewAfter[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelviewAfter);
    EXPECT_THAT(modelviewAfter, ::testing::ElementsAreArray(modelviewBefore));
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
}

TEST_F(GlStateCacheCallsTest, SetLightAppliesOnlyTheChangedParameters) {
    // Copied from the record, then given another diffuse component, spot cutoff and enabled flag;
    // light 0 is switched off below so that the flag differs.
    GlStateCache::Light light = glStateCache.lights[0];
    light.diffuse[1] = 0.25f;
    light.spotCutoff = 30;
    light.enabled = 1;
    glStateCache.setLightEnabled(0, false);
    GlCallCounter counter;
    glStateCache.setLight(0, light);
    const std::vector<std::string> names = counter.names();
    EXPECT_THAT(names, ElementsAre("glEnable", "glLightfv", "glLightf"));
    // One changed component sends the whole diffuse vector. The text shows light and parameter
    // only, since the value goes by pointer, unlike the cutoff of 30.
    EXPECT_EQ(toString(counter.calls()[1]), callText("glLightfv", {GL_LIGHT0, GL_DIFFUSE}));
    EXPECT_EQ(toString(counter.calls()[2]), callText("glLightf", {GL_LIGHT0, GL_SPOT_CUTOFF, 30}));
}

// ---- Whole record ----

TEST_F(GlStateCacheCallsTest, ApplyDiffWithAnEqualSnapshotMakesOnlyTheAlwaysAppliedCalls) {
    glStateCache.setBlendEnabled(true);
    glStateCache.setLightEnabled(3, true);
    glStateCache.pushScissor({1, 2, 3, 4});
    const GlStateCache snapshot = glStateCache;
    GlCallCounter counter;
    glStateCache.applyDiff(snapshot);
    EXPECT_EQ(counter.count("glColor4fv"), 1u);
    EXPECT_EQ(counter.count("glClearColor"), 1u);
    EXPECT_EQ(counter.count("glMaterialfv"), 8u);
    EXPECT_EQ(counter.count("glMateriali"), 2u);
    // 1 colour, 1 clear colour, 8 material colours and 2 shininess calls make 12, so the total
    // leaves room for no other call.
    EXPECT_EQ(counter.total(), 12u) << ::testing::PrintToString(callTexts(counter));
    glStateCache.clearScissorStack();
}

// ---- Vertex-attribute arrays and divisors ----

TEST_F(GlStateCacheCallsTest, DisablingAllThirtyTwoAttributeArrays) {
    glStateCache.vertexAttribArrays = 0xffffffffu;
    GlCallCounter counter;
    // The range includes both ends, so 0..31 covers 32 bits. Shifting a 32-bit value by 32 is
    // undefined in C++, so the mask for this range cannot come from such a shift.
    glStateCache.disableVertexAttribArrays(0, 31);
    EXPECT_EQ(counter.count("glDisableVertexAttribArray"), 32u);
    EXPECT_EQ(counter.total(), 32u);
    EXPECT_EQ(glStateCache.vertexAttribArrays, 0u);
}

TEST_F(GlStateCacheCallsTest, DisablingARangeOfAttributeArrays) {
    glStateCache.setVertexAttribArrayEnabled(1, true);
    glStateCache.setVertexAttribArrayEnabled(5, true);
    GlCallCounter counter;
    // Just the attributes that are on and in range get a call: 1 qualifies, while 5 lies outside
    // the range and keeps its bit.
    glStateCache.disableVertexAttribArrays(0, 3);
    EXPECT_THAT(callTexts(counter), ElementsAre(callText("glDisableVertexAttribArray", {1})));
    EXPECT_EQ(glStateCache.vertexAttribArrays, 1u << 5);
    glStateCache.setVertexAttribArrayEnabled(5, false);
}

TEST_F(GlStateCacheCallsTest, AttributeMasksCoverThirtyTwoAttributes) {
    struct Case {
        std::uint32_t mask, first, last, expected;
        unsigned calls;
    };
    // The range 5..100 is cut at 31: attributes 5 to 31 make 27 calls, and bits 0 to 4 remain,
    // 0x1f. A range that starts past 31 or runs backwards, 3..2, does nothing. With bits 0 and 31
    // set, 1..30 finds none to switch off.
    const Case cases[] = {
        {0xffffffffu, 31, 31, 0x7fffffffu, 1},
        {0xffffffffu, 5, 100, 0x1fu, 27},
        {0xffffffffu, 32, 40, 0xffffffffu, 0},
        {0xffffffffu, 3, 2, 0xffffffffu, 0},
        {0x80000001u, 0, 31, 0, 2},
        {0x80000001u, 1, 30, 0x80000001u, 0},
    };
    for (const Case& c : cases) {
        glStateCache.vertexAttribArrays = c.mask;
        GlCallCounter counter;
        glStateCache.disableVertexAttribArrays(c.first, c.last);
        EXPECT_EQ(glStateCache.vertexAttribArrays, c.expected) << c.first << ".." << c.last;
        EXPECT_EQ(counter.total(), c.calls) << c.first << ".." << c.last;
    }
    glStateCache.vertexAttribArrays = 0;
    {
        GlCallCounter counter;
        glStateCache.setVertexAttribArrayEnabled(31, true);
        EXPECT_EQ(glStateCache.vertexAttribArrays, 1u << 31);
        // Index 32 uses bit 0 of the mask; GL gets the index unchanged.
        glStateCache.setVertexAttribArrayEnabled(32, true);
        EXPECT_EQ(glStateCache.vertexAttribArrays, (1u << 31) | 1u);
        EXPECT_THAT(callTexts(counter), ElementsAre(callText("glEnableVertexAttribArray", {31}),
                                                    callText("glEnableVertexAttribArray", {32})));
    }
    // Reading and applying with 32 attributes, whatever the driver offers.
    glStateCache.vertexAttribArrays = 0;
    const LimitOverride attributes(&Ky::GlLimits::vertexAttribCount, 32);
    glStateCache.readVertexAttribArrays();
    glStateCache.readVertexAttribDivisors();
    {
        GlCallCounter counter;
        // Applying, unlike setting, sends every attribute without comparing: 32 calls of each
        // kind, and the array calls are all disables because no array is on.
        glStateCache.applyVertexAttribArrays();
        glStateCache.applyVertexAttribDivisors();
        EXPECT_EQ(counter.count("glDisableVertexAttribArray"), 32u);
        EXPECT_EQ(counter.count("glVertexAttribDivisorARB"), 32u);
    }
}

TEST_F(GlStateCacheCallsTest, DivisorsBeyondTheAttributeCountAreIgnored) {
    const LimitOverride attributes(&Ky::GlLimits::vertexAttribCount, 4);
    GlCallCounter counter;
    // With 4 attributes the valid indexes are 0 to 3, so 4 is the first one past the end. 40 is
    // also beyond the 32 bits of the attribute mask.
    glStateCache.setVertexAttribDivisor(4, 3);
    glStateCache.setVertexAttribDivisor(40, 3);
    EXPECT_EQ(counter.total(), 0u);
    EXPECT_EQ(glStateCache.vertexAttribDivisor(4), 0);
    EXPECT_EQ(glStateCache.vertexAttribDivisor(40), 0);
    glStateCache.setVertexAttribDivisor(3, 2);
    glStateCache.setVertexAttribDivisor(3, 2);
    EXPECT_THAT(callTexts(counter), ElementsAre(callText("glVertexAttribDivisorARB", {3, 2})));
    EXPECT_EQ(glStateCache.vertexAttribDivisor(3), 2);
    glStateCache.setVertexAttribDivisor(3, 0);
}

TEST_F(GlStateCacheCallsTest, OnAnOpenGl13DriverTheWholeRecordUsesNoLoadedEntryPoint) {
    // Posing as OpenGL 1.3 without extensions: every loaded entry point would be null there.
    Ky::GlFeatures features;
    features.version = {1, 3, 0};
    const Ky::GlFeatureOverride openGl13(features);
    const LimitOverride attributes(&Ky::GlLimits::vertexAttribCount, 0);
    // The preprocessor turns each entry of the list into a string, so the set holds the name of
    // every loaded entry point and follows the list.
    const std::set<std::string> loaded = {
#define KY_GL_ENTRY(group, type, name) #name,
#include "gfx/binding/gl_entry_points.inc"
#undef KY_GL_ENTRY
    };
    const GlStateCache initial = glStateCache;
    GlCallCounter counter;
    glStateCache.readAll();
    glStateCache.applyAll();
    GlStateCache changed = glStateCache;
    // OpenGL 1.3 has no function for any of these fields, so applyDiff has to pass over them.
    // Flipping the blend bit adds a change that needs just glEnable or glDisable.
    changed.bufferBindings[0] = 1;
    changed.drawFramebuffer = 1;
    changed.readFramebuffer = 1;
    changed.program = 1;
    changed.vertexAttribArrays = 1;
    changed.vertexAttribDivisors[0] = 1;
    changed.capabilities ^= 1u << unsigned(GlStateCache::Capability::Blend);
    glStateCache.applyDiff(changed);
    glStateCache.setTexture2dEnabledAtUnit(2, !glStateCache.isTexture2dEnabledAtUnit(2));
    glStateCache.applyDiff(initial);
    // The loop below would pass on an empty list of calls, so some calls must be seen first.
    ASSERT_GT(counter.total(), 0u);
    for (const GlCall& call : counter.calls())
        EXPECT_EQ(loaded.count(call.name), 0u) << call.name;
    // A plain assignment makes no GL call. It brings back fields such as the program, which under
    // the pose may have changed in the record without GL being told.
    glStateCache = initial;
}

TEST_F(GlStateCacheCallsTest, ClientArraysAreNeverQueried) {
    glStateCache.setVertexArrayEnabled(true);
    glStateCache.setColorArrayEnabled(true);
    GlCallCounter counter;
    // Reading the client arrays asks GL nothing and simply records them as off.
    glStateCache.readClientArrays();
    glStateCache.readTexCoordArrayEnabled();
    EXPECT_EQ(counter.total(), 0u);
    EXPECT_EQ(glStateCache.clientArrays, 0u);
    // GL still has both arrays on while the record says off, so the cache's setters would skip the
    // calls; plain GL calls are needed.
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
}

} // namespace
} // namespace KyTest::gl_state_cache_calls_test
