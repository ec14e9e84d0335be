// The scope-bound savers of cached GL state against a real context.

#include "tests/support/gl_state_comparison.h"
#include "tests/support/gl_state_test_support.h"

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_context.h"
#include "gfx/state/gl_state_cache.h"
#include "gfx/state/gl_state_savers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace KyTest::gl_state_savers_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Unit = GlStateCache::UnitFlag;
using Target = GlStateCache::TextureTarget;

// Every TEST_P of this fixture runs twice, once with false and once with true. Each test hands the
// value to a DirectStateAccess object on its first line; being declared first it is destroyed
// last, so the chosen mode also covers the calls a saver makes when it ends.
class GlStateSaversTest : public GlStateTest, public ::testing::WithParamInterface<bool> {
protected:
    bool directStateAccess() const { return GetParam(); }
};

// One saver case: the saver to make, and the changes to make while it lives.
struct SaverCase {
    // Goes into SCOPED_TRACE, so a failure inside the loop over the cases tells which saver it
    // belongs to.
    std::string name;
    // The savers need no common base class: a shared_ptr<void> from make_shared still runs the
    // destructor of the real type, and that destructor is what restores the state.
    std::function<std::shared_ptr<void>()> makeSaver;
    // Receives three texture names. The flag changes ignore them and the binding changes use all
    // three.
    std::function<void(const GlTextureNames&)> change;
};

// Returns a factory and not a saver, because the saver must be constructed after the test has
// prepared the state, not while the table of cases is being built.
template <class Saver> std::function<std::shared_ptr<void>()> make() {
    return [] { return std::make_shared<Saver>(); };
}

// Changes a per-unit flag on units 1, 6 and 4 (through the three forms), and makes unit 5 active.
std::function<void(const GlTextureNames&)> changeUnitFlag(Unit flag) {
    // Each flag is inverted from its current value and not set to a fixed one, so each of the
    // three calls is a real change whatever state the test began with.
    return [flag](const GlTextureNames&) {
        GlStateCache& c = glStateCache;
        // Texture coordinate arrays are client state: GL selects their unit with
        // glClientActiveTexture and not with glActiveTexture. Hence a branch of its own, which
        // moves the client active unit.
        if (flag == Unit::TexCoordArray) {
            c.setTexCoordArrayEnabledAtUnit(1, !c.isUnitFlagSet(1, flag));
            c.setTexCoordArrayEnabledAtUnitRestoreActive(6, !c.isUnitFlagSet(6, flag));
            // The form without a unit acts on the client active unit, so unit 4 has to be selected
            // first.
            c.setClientActiveTexture(4);
            c.setTexCoordArrayEnabled(!c.isTexCoordArrayEnabled());
            c.setClientActiveTexture(5);
            return;
        }
        c.setUnitEnabledAtUnit(1, flag, !c.isUnitFlagSet(1, flag));
        c.setUnitEnabledAtUnitRestoreActive(6, flag, !c.isUnitFlagSet(6, flag));
        c.setActiveTexture(4);
        c.setUnitEnabled(flag, !c.isUnitFlagSet(4, flag));
        // Unit 5 has none of its flags changed. Ending there makes a saver that leaves one of the
        // units it restored active show up as a difference.
        c.setActiveTexture(5);
    };
}

// Binds a different texture on each of units 2, 7 and 4, again through the three forms, and ends
// with unit 5 active.
std::function<void(const GlTextureNames&)> changeBinding(Target target) {
    return [target](const GlTextureNames& textures) {
        GlStateCache& c = glStateCache;
        c.bindTargetTextureAtUnit(2, target, textures[0]);
        c.bindTargetTextureAtUnitRestoreActive(7, target, textures[1]);
        c.setActiveTexture(4);
        c.bindTargetTexture(target, textures[2]);
        c.setActiveTexture(5);
    };
}

// Together the two changes cover each mix: units 1 and 6 differ in the flag only, units 2 and 7 in
// the binding only, and unit 4 in both.
std::function<void(const GlTextureNames&)> changeState(Unit flag, Target target) {
    return [flag, target](const GlTextureNames& textures) {
        changeUnitFlag(flag)(textures);
        changeBinding(target)(textures);
    };
}

// A change may touch only what its saver restores, plus the active units. The test compares the
// whole cache, so anything else that was changed would remain as a difference and fail the case.
std::vector<SaverCase> saverCases() {
    return {
        {"Texture1dEnabledGuard", make<Texture1dEnabledGuard>(), changeUnitFlag(Unit::Texture1d)},
        {"Texture2dEnabledGuard", make<Texture2dEnabledGuard>(), changeUnitFlag(Unit::Texture2d)},
        {"Texture3dEnabledGuard", make<Texture3dEnabledGuard>(), changeUnitFlag(Unit::Texture3d)},
        {"TextureCubeEnabledGuard", make<TextureCubeEnabledGuard>(),
         changeUnitFlag(Unit::TextureCube)},
        {"TexGenSEnabledGuard", make<TexGenSEnabledGuard>(), changeUnitFlag(Unit::TexGenS)},
        {"TexGenTEnabledGuard", make<TexGenTEnabledGuard>(), changeUnitFlag(Unit::TexGenT)},
        {"TexGenQEnabledGuard", make<TexGenQEnabledGuard>(), changeUnitFlag(Unit::TexGenQ)},
        {"TexGenREnabledGuard", make<TexGenREnabledGuard>(), changeUnitFlag(Unit::TexGenR)},
        {"Texture1dBindingsGuard", make<Texture1dBindingsGuard>(),
         changeBinding(Target::Texture1d)},
        {"Texture2dBindingsGuard", make<Texture2dBindingsGuard>(),
         changeBinding(Target::Texture2d)},
        {"Texture3dBindingsGuard", make<Texture3dBindingsGuard>(),
         changeBinding(Target::Texture3d)},
        {"TextureCubeBindingsGuard", make<TextureCubeBindingsGuard>(),
         changeBinding(Target::TextureCube)},
        {"Texture1dStateGuard", make<Texture1dStateGuard>(),
         changeState(Unit::Texture1d, Target::Texture1d)},
        {"Texture2dStateGuard", make<Texture2dStateGuard>(),
         changeState(Unit::Texture2d, Target::Texture2d)},
        {"Texture3dStateGuard", make<Texture3dStateGuard>(),
         changeState(Unit::Texture3d, Target::Texture3d)},
        {"TextureCubeStateGuard", make<TextureCubeStateGuard>(),
         changeState(Unit::TextureCube, Target::TextureCube)},
        {"TexCoordArraysGuard", make<TexCoordArraysGuard>(), changeUnitFlag(Unit::TexCoordArray)},
    };
}

TEST_P(GlStateSaversTest, EachPerUnitSaverRestoresWhatItSaved) {
    const DirectStateAccess dsa(directStateAccess());
    for (const SaverCase& saverCase : saverCases()) {
        SCOPED_TRACE(saverCase.name);
        GlTextureNames textures(3);
        glStateCache.setActiveTexture(0);
        glStateCache.setClientActiveTexture(0);
        // Unit 6 starts enabled, so the 2D and texture coordinate cases switch it off and their
        // savers have to bring back a true value.
        glStateCache.setTexture2dEnabledAtUnit(6, true);
        glStateCache.setTexCoordArrayEnabledAtUnit(6, true);
        // Selects unit 0 again, as the AtUnit calls above may have moved the active units. The
        // snapshot then starts from unit 0, away from the 5 that the changes end on.
        glStateCache.setActiveTexture(0);
        glStateCache.setClientActiveTexture(0);
        const GlStateCache before = glStateCache;

        std::shared_ptr<void> saver = saverCase.makeSaver();
        saverCase.change(textures);
        // Without this check a change that did nothing would let the comparison below pass even
        // for a saver that restores nothing.
        ASSERT_FALSE(differencesBetween(glStateCache, before).empty());
        // The savers do not restore the active units; they have to leave the ones they find at
        // their end. So these two are read just before the saver goes: the client active unit is 5
        // in the texture coordinate case, the active unit is 5 in the others.
        const std::uint32_t activeAtTheEnd = glStateCache.activeTexture;
        const std::uint32_t clientActiveAtTheEnd = glStateCache.clientActiveTexture;
        // This is the only owner, so the saver's destructor runs here, before the checks.
        saver.reset();

        GlStateCache expected = before;
        expected.activeTexture = activeAtTheEnd;
        expected.clientActiveTexture = clientActiveAtTheEnd;
        EXPECT_THAT(differencesBetween(glStateCache, expected), IsEmpty());
        // The comparison above sees the cache alone. This one asks GL too, which catches a saver
        // that corrects the cached value without making the GL call, or the reverse.
        EXPECT_THAT(differencesFromGl(glStateCache), IsEmpty());
        // Goes back to the snapshot, active units included, so that one case does not leak into
        // the next.
        glStateCache.applyDiff(before);
    }
}

TEST_P(GlStateSaversTest, Texture2dBindingsGuardRebindsTheChangedUnitOnly) {
    const DirectStateAccess dsa(directStateAccess());
    GlTextureNames textures(1);
    glStateCache.setActiveTexture(0);
    glStateCache.bindTexture2dAtUnit(2, 0);
    glStateCache.setActiveTexture(0);
    auto saver = std::make_unique<Texture2dBindingsGuard>();
    // Of all the units only unit 2 differs from what was saved, so a single rebind is expected.
    glStateCache.bindTexture2dAtUnit(2, textures[0]);
    // Unit 5 is neither the changed unit nor the one active when the saver was made, so the
    // expected calls show which unit the saver returns to.
    glStateCache.setActiveTexture(5);
    // Counting starts after the set-up, so only the calls of the saver's destructor are seen.
    GlCallCounter counter;
    saver.reset();
    // With direct state access the unit is an argument of the bind. Without it glBindTexture works
    // on the active unit, so the saver switches to unit 2, binds, and switches back to 5.
    // ElementsAre also fails on extra calls or another order.
    if (directStateAccess())
        EXPECT_THAT(callTexts(counter), ElementsAre(callText("glBindMultiTextureEXT",
                                                             {GL_TEXTURE2, GL_TEXTURE_2D, 0})));
    else
        EXPECT_THAT(callTexts(counter), ElementsAre(callText("glActiveTexture", {GL_TEXTURE2}),
                                                    callText("glBindTexture", {GL_TEXTURE_2D, 0}),
                                                    callText("glActiveTexture", {GL_TEXTURE5})));
    EXPECT_EQ(glStateCache.activeTexture, 5u);
    EXPECT_EQ(glStateCache.textureBindingAtUnit(2, Target::Texture2d), 0u);
}

TEST_P(GlStateSaversTest, StateSaverRestoresTheEnableBeforeTheBinding) {
    const DirectStateAccess dsa(directStateAccess());
    GlTextureNames textures(1);
    glStateCache.setActiveTexture(0);
    glStateCache.setTextureCubeEnabledAtUnit(3, false);
    glStateCache.bindTextureCubeAtUnit(3, 0);
    glStateCache.setActiveTexture(0);
    auto saver = std::make_unique<TextureCubeStateGuard>();
    glStateCache.setTextureCubeEnabledAtUnitRestoreActive(3, true);
    glStateCache.bindTextureCubeAtUnitRestoreActive(3, textures[0]);
    GlCallCounter counter;
    saver.reset();
    const std::vector<std::string> names = counter.names();
    // Without direct state access one switch to unit 3 serves both the disable and the bind, and
    // one switch back follows: four calls, not six.
    if (directStateAccess())
        EXPECT_THAT(names, ElementsAre("glDisableIndexedEXT", "glBindMultiTextureEXT"));
    else
        EXPECT_THAT(
            names, ElementsAre("glActiveTexture", "glDisable", "glBindTexture", "glActiveTexture"));
}

TEST_P(GlStateSaversTest, EnableBitsGuardRestoresOnlyTheChangedCapabilities) {
    const DirectStateAccess dsa(directStateAccess());
    glStateCache.setBlendEnabled(false);
    glStateCache.setDepthTestEnabled(true);
    auto saver = std::make_unique<EnableBitsGuard>();
    // The two capabilities change in opposite directions, so the restore needs one glDisable and
    // one glEnable. A call for any capability that did not change would fail the match.
    glStateCache.setBlendEnabled(true);
    glStateCache.setDepthTestEnabled(false);
    GlCallCounter counter;
    saver.reset();
    EXPECT_THAT(callTexts(counter), ElementsAre(callText("glDisable", {GL_BLEND}),
                                                callText("glEnable", {GL_DEPTH_TEST})));
}

TEST_P(GlStateSaversTest, VertexAttribDivisorsGuardRestoresTheDivisors) {
    const DirectStateAccess dsa(directStateAccess());
    // Attributes 1 and 3 are used below, so indices 0 to 3 must exist.
    ASSERT_GE(Ky::glLimits().vertexAttribCount, 4u);
    glStateCache.setVertexAttribDivisor(3, 2);
    auto saver = std::make_unique<VertexAttribDivisorsGuard>();
    glStateCache.setVertexAttribDivisor(3, 0);
    // Attribute 3 is changed before attribute 1, yet the restore is expected as 1, then 3: by
    // index, not by order of change. Attribute 1 was not set beforehand, so the test counts on its
    // divisor being 0 at the start.
    glStateCache.setVertexAttribDivisor(1, 7);
    GlCallCounter counter;
    saver.reset();
    EXPECT_THAT(callTexts(counter), ElementsAre(callText("glVertexAttribDivisorARB", {1, 0}),
                                                callText("glVertexAttribDivisorARB", {3, 2})));
    EXPECT_THAT(differencesFromGl(glStateCache), IsEmpty());
    // The saver has rightly brought back 2, so the test itself returns the divisor to 0.
    glStateCache.setVertexAttribDivisor(3, 0);
}

INSTANTIATE_TEST_SUITE_P(DirectStateAccess, GlStateSaversTest, ::testing::Bool());

using GlStateSaverBindingTest = GlStateTest;

TEST_F(GlStateSaverBindingTest, ActiveTextureBindingGuardOfTheBoundNameMakesNoCall) {
    GlTextureNames textures(1);
    glStateCache.bindTexture2d(textures[0]);
    // Each saver below lives only within its braces, so both construction and destruction are
    // counted. The first asks for the name already bound and the second names no texture, so
    // neither has anything to bind or to put back.
    GlCallCounter counter;
    { const ActiveTextureBindingGuard saver(GL_TEXTURE_2D, textures[0]); }
    { const ActiveTextureBindingGuard saver(GL_TEXTURE_2D); }
    EXPECT_EQ(counter.total(), 0u);
}

TEST_F(GlStateSaverBindingTest, ActiveTextureBindingGuardBindsAndRebindsOnTheUnitActiveAtTheEnd) {
    GlTextureNames textures(2);
    glStateCache.setActiveTexture(0);
    glStateCache.bindTexture3d(textures[0]);
    glStateCache.setActiveTexture(2);
    glStateCache.bindTexture3d(0);
    glStateCache.setActiveTexture(0);
    {
        // Remembers textures[0] from unit 0 but not the unit itself. As unit 2 is active when the
        // scope ends, textures[0] lands there and unit 0 keeps textures[1]. To get a binding back
        // where it was, the same unit must be active at both ends.
        const ActiveTextureBindingGuard saver(GL_TEXTURE_3D, textures[1]);
        EXPECT_EQ(glStateCache.textureBinding(GL_TEXTURE_3D), textures[1]);
        glStateCache.setActiveTexture(2);
    }
    EXPECT_EQ(glStateCache.textureBindingAtUnit(2, Target::Texture3d), textures[0]);
    EXPECT_EQ(glStateCache.textureBindingAtUnit(0, Target::Texture3d), textures[1]);
    EXPECT_THAT(differencesFromGl(glStateCache), IsEmpty());
}

TEST_F(GlStateSaverBindingTest, ActiveTextureBindingGuardTakesATextureHandle) {
    GlTextureNames textures(1);
    glStateCache.bindTextureCube(0);
    {
        const ActiveTextureBindingGuard saver(
            std::make_shared<FakeGlObject>(FakeGlObject{GL_TEXTURE_CUBE_MAP, textures[0]}));
        EXPECT_EQ(glStateCache.textureBinding(GL_TEXTURE_CUBE_MAP), textures[0]);
    }
    EXPECT_EQ(glStateCache.textureBinding(GL_TEXTURE_CUBE_MAP), 0u);
    // An empty handle and the rectangle target must both leave GL alone, even though the second
    // comes with a real texture name.
    GlCallCounter counter;
    { const ActiveTextureBindingGuard saver(std::shared_ptr<FakeGlObject>{}); }
    { const ActiveTextureBindingGuard saver(GL_TEXTURE_RECTANGLE, textures[0]); }
    EXPECT_EQ(counter.total(), 0u);
}

TEST_F(GlStateSaverBindingTest, BufferBindingGuardBindsAndRestores) {
    GLuint buffers[2] = {};
    glGenBuffers(2, buffers);
    // A non-zero name is bound first, so the restore can be told apart from a plain unbind.
    glStateCache.bindPixelUnpackBuffer(buffers[0]);
    {
        const BufferBindingGuard saver(GL_PIXEL_UNPACK_BUFFER, buffers[1]);
        EXPECT_EQ(glStateCache.bufferBinding(GL_PIXEL_UNPACK_BUFFER), buffers[1]);
    }
    EXPECT_EQ(glStateCache.bufferBinding(GL_PIXEL_UNPACK_BUFFER), buffers[0]);
    {
        const BufferBindingGuard saver(
            std::make_shared<FakeGlObject>(FakeGlObject{GL_ARRAY_BUFFER, buffers[1]}));
        EXPECT_EQ(glStateCache.bufferBinding(GL_ARRAY_BUFFER), buffers[1]);
    }
    EXPECT_EQ(glStateCache.bufferBinding(GL_ARRAY_BUFFER), 0u);
    EXPECT_THAT(differencesFromGl(glStateCache), IsEmpty());
    {
        GlCallCounter counter;
        { const BufferBindingGuard saver(GL_TEXTURE_BUFFER, buffers[1]); }
        { const BufferBindingGuard saver(std::shared_ptr<FakeGlObject>{}); }
        EXPECT_EQ(counter.total(), 0u);
    }
    // buffers[0] is still bound for pixel unpacking. Deleting it makes GL drop that binding by
    // itself, so the cache has to forget the names too, or it would go on reporting a buffer that
    // is gone.
    glStateCache.forgetBuffer(buffers[0]);
    glStateCache.forgetBuffer(buffers[1]);
    glDeleteBuffers(2, buffers);
}

} // namespace
} // namespace KyTest::gl_state_savers_test
