// pushDefaultGlState and popDefaultGlState against a real context.

#include "tests/support/gl_state_comparison.h"
#include "tests/support/gl_state_test_support.h"

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_context.h"
#include "gfx/state/default_gl_state.h"
#include "gfx/state/gl_state_cache.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace KyTest::default_gl_state_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

using Matrix = std::array<GLfloat, 16>;

// GL returns a matrix column by column. The identity reads the same either way, and its zeros and
// ones are exact, so comparing arrays with == is enough.
const Matrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

Matrix glMatrix(GLenum query) {
    Matrix matrix{};
    glGetFloatv(query, matrix.data());
    return matrix;
}

// The texture matrix of every unit, selecting each unit behind the cache and back.
std::vector<Matrix> textureMatrices() {
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    std::vector<Matrix> matrices;
    for (unsigned unit = 0; unit < Ky::glLimits().textureUnitCount; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        matrices.push_back(glMatrix(GL_TEXTURE_MATRIX));
    }
    // glStateCache was not told of these selections, so GL has to return to the unit the cache
    // still records.
    glActiveTexture(GLenum(active));
    return matrices;
}

// The names of the items that differ between two records.
std::vector<std::string> differingItems(const GlStateCache& a, const GlStateCache& b) {
    std::vector<std::string> items;
    for (const std::string& line : differencesBetween(a, b))
        items.push_back(line.substr(0, line.find(':')));
    return items;
}

// Gives each test projection, modelview and texture matrices that differ from the identity, so a
// matrix that was reset can be told from one that was restored.
class DefaultGlStateTest : public GlStateTest {
protected:
    void SetUp() override {
        GlStateTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it is
        // checked here before any GL call.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Matrices that are not the identity, set behind the cache (matrices are not cached).
        glMatrixMode(GL_PROJECTION);
        // glOrtho multiplies the current matrix, hence the identity first. The x range -2..3 gives
        // a scale of 2/5 = 0.4 and a shift of -(3 - 2)/5 = -0.2, so both differ from the identity.
        glLoadIdentity();
        glOrtho(-2, 3, -4, 5, -6, 7);
        projection_ = glMatrix(GL_PROJECTION_MATRIX);
        glMatrixMode(GL_MODELVIEW);
        glTranslatef(1, 2, 3);
        for (unsigned unit = 0; unit < Ky::glLimits().textureUnitCount; ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glMatrixMode(GL_TEXTURE);
            glScalef(2, 2, 2);
        }
        // The loop ends in texture mode on the last unit, unknown to the cache. Without this read
        // the setters would compare with old values and could drop a call that is needed.
        glStateCache.readAll();
    }

    void TearDown() override {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        GlStateTest::TearDown();
    }

    Matrix projection_{};
};

TEST_F(DefaultGlStateTest, PushPutsGlIntoTheDefaultState) {
    GlTextureNames textures(2);
    glStateCache.setBlendEnabled(true);
    glStateCache.setCullFaceEnabled(false);
    glStateCache.setLightingEnabled(true);
    glStateCache.setScissorTestEnabled(true);
    glStateCache.bindTexture2dAtUnit(2, textures[0]);
    glStateCache.setTexture2dEnabledAtUnit(3, true);
    glStateCache.bindTexture3dAtUnit(1, textures[1]);
    glStateCache.setShadeModel(GL_FLAT);
    // Comes last: without direct state access the AtUnit forms above can leave their own unit
    // selected.
    glStateCache.setActiveTexture(4);
    const GlStateCache before = glStateCache;

    GlStateCache snapshot;
    pushDefaultGlState(snapshot);
    EXPECT_THAT(differencesBetween(snapshot, before), IsEmpty());
    EXPECT_THAT(differencesFromGl(glStateCache), IsEmpty());

    const GlStateCache& c = glStateCache;
    EXPECT_THAT(c.color, ElementsAre(1, 1, 1, 1));
    EXPECT_THAT(c.clearColor, ElementsAre(0, 0, 0, 1));
    EXPECT_THAT(c.lightModelAmbient, ElementsAre(0, 0, 0, 1));
    EXPECT_EQ(c.depthFunc, GLenum(GL_LEQUAL));
    EXPECT_TRUE(c.isCullFaceEnabled());
    EXPECT_TRUE(c.isDepthTestEnabled());
    EXPECT_FALSE(c.isBlendEnabled());
    EXPECT_FALSE(c.isLightingEnabled());
    EXPECT_TRUE(c.isScissorTestEnabled()); // left as it was
    for (unsigned unit = 0; unit < Ky::glLimits().textureUnitCount; ++unit) {
        EXPECT_FALSE(c.isTexture2dEnabledAtUnit(unit)) << unit;
        EXPECT_EQ(c.textureBindingAtUnit(unit, GlStateCache::TextureTarget::Texture2d), 0u) << unit;
    }
    // Only the 2D bindings are cleared; the 3D texture on unit 1 stays bound.
    EXPECT_EQ(c.textureBindingAtUnit(1, GlStateCache::TextureTarget::Texture3d), textures[1]);
    EXPECT_EQ(c.activeTexture, 0u);
    EXPECT_EQ(c.matrixMode, GLenum(GL_MODELVIEW));
    EXPECT_EQ(c.shadeModel, GLenum(GL_SMOOTH));
    EXPECT_EQ(c.pointSize, 1);
    EXPECT_EQ(c.lineWidth, 1);
    EXPECT_EQ(glMatrix(GL_PROJECTION_MATRIX), identity);
    EXPECT_EQ(glMatrix(GL_MODELVIEW_MATRIX), identity);
    EXPECT_THAT(textureMatrices(), ::testing::Each(identity));

    // Balances the glPushMatrix that the push made on the projection stack; otherwise the stack
    // stays one level deeper.
    popDefaultGlState(snapshot);
}

TEST_F(DefaultGlStateTest, PopLeavesGlAsBeforeExceptUnitZeroAndModelview) {
    GlTextureNames textures(1);
    glStateCache.setBlendEnabled(true);
    glStateCache.setDepthTestEnabled(false);
    glStateCache.bindTexture2dAtUnit(2, textures[0]);
    glStateCache.setTexture2dEnabledAtUnit(2, true);
    glStateCache.setColor4f(0.5f, 0.5f, 0.25f, 1);
    // Unit 3 and projection mode differ from what a pop ends with, so both items must show up in
    // the list of differences below.
    glStateCache.setActiveTexture(3);
    glStateCache.setMatrixMode(GL_PROJECTION);
    const GlStateCache before = glStateCache;

    GlStateCache snapshot;
    pushDefaultGlState(snapshot);
    // Some drawing state of a frame.
    glStateCache.setBlendEnabled(true);
    glStateCache.setBlendFunc(GL_ONE, GL_ONE);
    glStateCache.bindTexture2dAtUnit(5, textures[0]);
    glStateCache.setFogEnabled(true);
    // After a push GL is in modelview mode, so this moves the modelview matrix. The pop undoes it
    // by loading the identity, since that matrix is not saved.
    glTranslatef(4, 5, 6);
    popDefaultGlState(snapshot);

    // Blend function, fog and the binding on unit 5 are missing from the list, so the pop has
    // undone them.
    EXPECT_THAT(differingItems(glStateCache, before),
                UnorderedElementsAre("matrixMode", "activeTexture"));
    EXPECT_EQ(glStateCache.activeTexture, 0u);
    EXPECT_EQ(glStateCache.matrixMode, GLenum(GL_MODELVIEW));
    EXPECT_TRUE(glStateCache.isBlendEnabled());
    EXPECT_THAT(differencesFromGl(glStateCache), IsEmpty());
    // The projection alone comes back from a matrix stack. The translation by (1, 2, 3) and the
    // texture scale of 2 from SetUp are gone.
    EXPECT_EQ(glMatrix(GL_PROJECTION_MATRIX), projection_);
    EXPECT_EQ(glMatrix(GL_MODELVIEW_MATRIX), identity);
    EXPECT_THAT(textureMatrices(), ::testing::Each(identity));
}

// Each push writes to a snapshot of its own, and the pops run in reverse order. Fog traces it:
// switched on after the outer push, off after the inner one, on again after the inner pop and off,
// as at the start, after the outer pop.
TEST_F(DefaultGlStateTest, PushesNest) {
    GlStateCache outer;
    GlStateCache inner;
    glStateCache.setBlendEnabled(true);
    pushDefaultGlState(outer);
    glStateCache.setFogEnabled(true);
    pushDefaultGlState(inner);
    EXPECT_FALSE(glStateCache.isFogEnabled());
    popDefaultGlState(inner);
    EXPECT_TRUE(glStateCache.isFogEnabled());
    // Still the identity: the inner pop returns to the matrix the outer push loaded, not to the
    // one from SetUp.
    EXPECT_EQ(glMatrix(GL_PROJECTION_MATRIX), identity);
    popDefaultGlState(outer);
    EXPECT_FALSE(glStateCache.isFogEnabled());
    EXPECT_TRUE(glStateCache.isBlendEnabled());
    EXPECT_EQ(glMatrix(GL_PROJECTION_MATRIX), projection_);
    EXPECT_THAT(differencesFromGl(glStateCache), IsEmpty());
}

TEST_F(DefaultGlStateTest, PushSelectsTheUnitsFromTheLastDownToZero) {
    const LimitOverride units(&Ky::GlLimits::textureUnitCount, 4);
    // Starting on unit 0 makes the selection of unit 3 a change; selecting the unit already active
    // would make no call.
    glStateCache.setActiveTexture(0);
    GlStateCache snapshot;
    std::vector<std::string> selections;
    {
        GlCallCounter counter;
        pushDefaultGlState(snapshot);
        for (const GlCall& call : counter.callsOf("glActiveTexture"))
            selections.push_back(toString(call));
    }
    // Going down ends on unit 0, the unit the default state wants, without a further call.
    EXPECT_THAT(selections, ElementsAre(callText("glActiveTexture", {GL_TEXTURE3}),
                                        callText("glActiveTexture", {GL_TEXTURE2}),
                                        callText("glActiveTexture", {GL_TEXTURE1}),
                                        callText("glActiveTexture", {GL_TEXTURE0})));
    popDefaultGlState(snapshot);
}

TEST_F(DefaultGlStateTest, PushAndPopMakeTheirMatrixCallsInOrder) {
    const LimitOverride units(&Ky::GlLimits::textureUnitCount, 2);
    glStateCache.setMatrixMode(GL_MODELVIEW);
    // With two units the push starts at unit 1. It is active already, so the expected list has a
    // glLoadIdentity in texture mode with no glActiveTexture before it.
    glStateCache.setActiveTexture(1);
    GlStateCache snapshot;
    auto matrixCalls = [](const GlCallCounter& counter) {
        std::vector<std::string> calls;
        for (const GlCall& call : counter.calls()) {
            if (call.name == "glMatrixMode" || call.name == "glPushMatrix" ||
                call.name == "glPopMatrix" || call.name == "glLoadIdentity" ||
                call.name == "glActiveTexture")
                calls.push_back(toString(call));
        }
        return calls;
    };
    {
        GlCallCounter counter;
        pushDefaultGlState(snapshot);
        EXPECT_THAT(
            matrixCalls(counter),
            ElementsAre(callText("glMatrixMode", {GL_PROJECTION}), callText("glPushMatrix"),
                        callText("glLoadIdentity"), callText("glMatrixMode", {GL_MODELVIEW}),
                        callText("glLoadIdentity"), callText("glMatrixMode", {GL_TEXTURE}),
                        callText("glLoadIdentity"), callText("glActiveTexture", {GL_TEXTURE0}),
                        callText("glLoadIdentity"), callText("glMatrixMode", {GL_MODELVIEW})));
    }
    {
        // glPopMatrix acts on the stack of the current mode, so projection mode has to come first.
        // The push left unit 0 active, hence the glActiveTexture for unit 1, whose texture matrix
        // is then reset before that of unit 0.
        GlCallCounter counter;
        popDefaultGlState(snapshot);
        EXPECT_THAT(
            matrixCalls(counter),
            ElementsAre(callText("glActiveTexture", {GL_TEXTURE1}),
                        callText("glMatrixMode", {GL_PROJECTION}), callText("glPopMatrix"),
                        callText("glMatrixMode", {GL_TEXTURE}), callText("glLoadIdentity"),
                        callText("glActiveTexture", {GL_TEXTURE0}), callText("glLoadIdentity"),
                        callText("glMatrixMode", {GL_MODELVIEW}), callText("glLoadIdentity")));
    }
}

TEST_F(DefaultGlStateTest, ASnapshotWithUnitThreeActiveEndsWithUnitZero) {
    glStateCache.setActiveTexture(3);
    GlStateCache snapshot;
    pushDefaultGlState(snapshot);
    EXPECT_EQ(snapshot.activeTexture, 3u);
    popDefaultGlState(snapshot);
    EXPECT_EQ(glStateCache.activeTexture, 0u);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
}

} // namespace
} // namespace KyTest::default_gl_state_test
