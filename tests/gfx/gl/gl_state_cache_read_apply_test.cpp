// readAll, applyAll and applyDiff against a real context: the cache and GL agree on every item.

#include "tests/support/gl_state_comparison.h"
#include "tests/support/gl_state_test_support.h"

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_limits.h"
#include "gfx/state/gl_state_cache.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace KyTest::gl_state_cache_read_apply_test {
namespace {

using ::testing::IsEmpty;

// GL objects for the binding items, deleted (and forgotten by the cache) at the end.
class GlObjects {
public:
    // Needs a current GL context. The link result is stored for the tests to check, because
    // gtest's ASSERT macros cannot be used in a constructor.
    GlObjects() : textures_(4) {
        glGenBuffers(2, buffers_);
        glGenFramebuffersEXT(2, framebuffers_);
        program_ = glCreateProgram();
        const GLuint shader = glCreateShader(GL_VERTEX_SHADER);
        const char* source = "void main() { gl_Position = vec4(0.0); }";
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program_, shader);
        glLinkProgram(program_);
        // The shader is still attached, so this only marks it; GL frees it together with the
        // program.
        glDeleteShader(shader);
        GLint linked = 0;
        glGetProgramiv(program_, GL_LINK_STATUS, &linked);
        linked_ = linked == GL_TRUE;
    }
    // Each name leaves the cache before GL frees it. For the program the order matters in GL too:
    // deleting it while current would only mark it. The textures go last, when the member
    // textures_ is destroyed after this body.
    ~GlObjects() {
        glStateCache.forgetProgram(program_);
        glDeleteProgram(program_);
        for (GLuint buffer : buffers_)
            glStateCache.forgetBuffer(buffer);
        glDeleteBuffers(2, buffers_);
        for (GLuint framebuffer : framebuffers_)
            glStateCache.forgetFramebuffer(framebuffer);
        glDeleteFramebuffersEXT(2, framebuffers_);
    }
    // A copy would delete the same GL names a second time.
    GlObjects(const GlObjects&) = delete;
    GlObjects& operator=(const GlObjects&) = delete;

    // Indices run from 0 to 3. A texture takes the target of its first bind: texture(1) becomes a
    // cube map in changeGlBehindTheCache but a 3D texture in changeEverythingThroughTheCache, so
    // one GlObjects cannot serve both functions.
    GLuint texture(int i) const { return textures_[std::size_t(i)]; }
    // Valid indices are 0 and 1, as for framebuffer(); neither is checked.
    GLuint buffer(int i) const { return buffers_[i]; }
    GLuint framebuffer(int i) const { return framebuffers_[i]; }
    GLuint program() const { return program_; }
    bool linked() const { return linked_; }

private:
    GlTextureNames textures_;
    GLuint buffers_[2] = {};
    GLuint framebuffers_[2] = {};
    GLuint program_ = 0;
    bool linked_ = false;
};

// Changes GL directly, behind the cache, to values other than the defaults.
void changeGlBehindTheCache(const GlObjects& objects) {
    // The fractions used in this function are sums of powers of two, such as 0.375 = 1/4 + 1/8, so
    // the float literals hold them without rounding.
    glColor4f(0.25f, 0.5f, 0.75f, 1);
    glClearColor(0.125f, 0.25f, 0.375f, 0.5f);
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_GREATER);
    const GLenum enabled[] = {GL_BLEND,         GL_FOG,          GL_LINE_STIPPLE,
                              GL_POINT_SPRITE,  GL_SCISSOR_TEST, GL_POLYGON_OFFSET_LINE,
                              GL_RESCALE_NORMAL};
    for (GLenum capability : enabled)
        glEnable(capability);
    // Dithering is on by default, so this makes GL differ from its defaults in something the
    // comparison should not report.
    glDisable(GL_DITHER); // not cached
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, objects.texture(0));
    glEnable(GL_TEXTURE_GEN_Q);
    glActiveTexture(GL_TEXTURE3);
    // Each target has its own binding point within a unit, so unit 3 holds a cube map and a 1D
    // texture at the same time.
    glBindTexture(GL_TEXTURE_CUBE_MAP, objects.texture(1));
    glBindTexture(GL_TEXTURE_1D, objects.texture(2));
    glEnable(GL_TEXTURE_3D);
    glEnable(GL_TEXTURE_CUBE_MAP);
    // Ends on a unit that got no binding above, with a different client unit, so a mix-up of the
    // two or a unit left over from reading shows up in the test.
    glActiveTexture(GL_TEXTURE2);
    glClientActiveTexture(GL_TEXTURE1);
    glMatrixMode(GL_TEXTURE);
    glViewport(1, 2, 30, 40);
    // Has to come while the window is bound: the draw buffer is part of the bound frame buffer,
    // and GL_FRONT is not valid for a frame buffer object.
    glDrawBuffer(GL_FRONT);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glBlendEquation(GL_MAX);
    glBlendColor(0.5f, 0.25f, 1, 0);
    glAlphaFunc(GL_GEQUAL, 0.5f);
    const float ambientBack[4] = {0.5f, 0.25f, 0.125f, 1};
    // Only the back face changes, so a swap of front and back on reading would be noticed.
    glMaterialfv(GL_BACK, GL_AMBIENT, ambientBack);
    const float emissionFront[4] = {0.75f, 0, 0.25f, 0.5f};
    glMaterialfv(GL_FRONT, GL_EMISSION, emissionFront);
    glMateriali(GL_FRONT, GL_SHININESS, 17);
    glMateriali(GL_BACK, GL_SHININESS, 100);
    glColorMaterial(GL_BACK, GL_SPECULAR);
    glPolygonOffset(1.5f, 2);
    glLineWidth(3);
    glPointSize(4);
    glShadeModel(GL_FLAT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    glFrontFace(GL_CW);
    glEnable(GL_LIGHT1);
    glEnable(GL_LIGHT4);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // With an identity model-view matrix, the position (1, 2, 3) below is stored as (2, 4, 6), and
    // the test expects that 6 as the z value.
    glTranslatef(1, 2, 3); // the light position is stored in eye coordinates
    const float position[4] = {1, 2, 3, 1};
    glLightfv(GL_LIGHT1, GL_POSITION, position);
    // A direction is not moved by a translation, so this one is stored as given.
    const float direction[3] = {0, 0, 1};
    glLightfv(GL_LIGHT1, GL_SPOT_DIRECTION, direction);
    glPopMatrix();
    // The matrix mode is a cached item too; the detour through GL_MODELVIEW has to end on the
    // non-default value again.
    glMatrixMode(GL_TEXTURE);
    const float diffuse[4] = {0.5f, 0.5f, 0.25f, 1};
    glLightfv(GL_LIGHT4, GL_DIFFUSE, diffuse);
    glLightf(GL_LIGHT1, GL_SPOT_CUTOFF, 45);
    glLightf(GL_LIGHT1, GL_SPOT_EXPONENT, 3);
    glLightf(GL_LIGHT4, GL_QUADRATIC_ATTENUATION, 0.5f);
    const float modelAmbient[4] = {0.25f, 0.25f, 0.5f, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, modelAmbient);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glBindBuffer(GL_ARRAY_BUFFER, objects.buffer(0));
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, objects.buffer(1));
    // GL_FRAMEBUFFER_EXT sets both the draw and the read binding; the next call then replaces the
    // read one, leaving 0 for drawing and 1 for reading.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, objects.framebuffer(0));
    glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, objects.framebuffer(1));
    // GL refuses to use a program that failed to link.
    if (objects.linked())
        glUseProgram(objects.program());
    glEnableVertexAttribArray(3);
    glVertexAttribDivisorARB(2, 5);
}

class ReadAllTest : public GlStateTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ReadAllTest, ReadAllMatchesGlForEveryCachedItem) {
    const DirectStateAccess dsa(GetParam());
    GlObjects objects;
    ASSERT_TRUE(objects.linked());
    changeGlBehindTheCache(objects);
    // Up to here the cache knows nothing of the direct changes, so the agreement checked next has
    // to come from this call.
    glStateCache.readAll();
    EXPECT_THAT(differencesFromGl(glStateCache), IsEmpty());

    // A sample of the items, to show that the non-default values were taken.
    EXPECT_TRUE(glStateCache.isBlendEnabled());
    EXPECT_TRUE(glStateCache.isTextureCubeEnabledAtUnit(3));
    EXPECT_TRUE(glStateCache.isTexGenQEnabledAtUnit(1));
    EXPECT_FALSE(glStateCache.isTexGenREnabledAtUnit(1));
    EXPECT_EQ(glStateCache.textureBindingAtUnit(3, GlStateCache::TextureTarget::Texture1d),
              objects.texture(2));
    EXPECT_EQ(glStateCache.activeTexture, 2u);
    EXPECT_EQ(glStateCache.clientActiveTexture, 1u);
    // Index 1 is the back face, which was given 100; the front face got 17.
    EXPECT_EQ(glStateCache.materialShininess[1], 100);
    EXPECT_EQ(glStateCache.unpackAlignment, 2);
    EXPECT_EQ(glStateCache.frontFace, GLenum(GL_CW));
    EXPECT_EQ(glStateCache.lights[1].position[2], 6); // eye coordinates
    EXPECT_EQ(glStateCache.lights[1].spotCutoff, 45);
    EXPECT_EQ(glStateCache.lightModelTwoSide, 1);
    EXPECT_EQ(glStateCache.readFramebuffer, objects.framebuffer(1));
    EXPECT_EQ(glStateCache.program, objects.program());
    // One bit per attribute: array 3 is enabled, so the mask is 8.
    EXPECT_EQ(glStateCache.vertexAttribArrays, 1u << 3);
    EXPECT_EQ(glStateCache.vertexAttribDivisor(2), 5);
    // The scissor test was enabled in GL directly, without a pushScissor, so the cache's stack
    // stays empty.
    EXPECT_EQ(glStateCache.scissorCount, 0u);
    EXPECT_FALSE(glStateCache.isFramebufferSrgbEnabled()); // not the frame buffer's transfer
}

// Texture state is queried through the active unit, so a reader that visits the units must put the
// selection back. Units 5 and 6 differ from each other and from the default 0.
TEST_P(ReadAllTest, ReadAllEndsWithGlsActiveUnits) {
    const DirectStateAccess dsa(GetParam());
    glActiveTexture(GL_TEXTURE5);
    glClientActiveTexture(GL_TEXTURE6);
    glStateCache.readAll();
    EXPECT_EQ(glStateCache.activeTexture, 5u);
    EXPECT_EQ(glStateCache.clientActiveTexture, 6u);
    // Asks GL as well, since the cache could record unit 5 while GL was left on another one.
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE5);
}

INSTANTIATE_TEST_SUITE_P(DirectStateAccess, ReadAllTest, ::testing::Bool());

TEST_F(GlStateTest, ReadAllWithoutFrameBufferObjectsLeavesTheirBindingsAlone) {
    GlObjects objects;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, objects.framebuffer(0));
    Ky::GlFeatures features = currentGlFeatures();
    features.extensions[Ky::GlExtension::ExtFramebufferObject] = false;
    {
        // Lives only in this inner scope, so the real features are back before the unbind below
        // and before objects is destroyed.
        const Ky::GlFeatureOverride noFramebufferObjects(features);
        // A fresh cache, separate from glStateCache. GL has a non-zero frame buffer bound, so the
        // zeros below show that the bindings were not read.
        GlStateCache cache;
        cache.readAll();
        EXPECT_EQ(cache.drawFramebuffer, 0u);
        EXPECT_EQ(cache.readFramebuffer, 0u);
    }
    // The bind went straight to GL, so it is undone the same way and glStateCache needs no update.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

// Changes every item through the cache.
void changeEverythingThroughTheCache(const GlObjects& objects) {
    GlStateCache& c = glStateCache;
    c.setColor4f(0.5f, 0.25f, 0, 1);
    c.setClearColor4f(1, 0.5f, 0.25f, 0);
    c.setColorMask(false, true, true, false);
    c.setDepthMask(false);
    c.setDepthFunc(GL_NOTEQUAL);
    c.setMatrixMode(GL_PROJECTION);
    // Every capability but GL_COLOR_MATERIAL, with which GL copies the current colour into the
    // material behind the cache's back.
#define KY_GL_CAPABILITY(Name, capability)                                                         \
    if (GlStateCache::Capability::Name != GlStateCache::Capability::ColorMaterial)                 \
        c.set##Name##Enabled(!c.is##Name##Enabled());
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_CAPABILITY
    c.setFramebufferSrgbEnabled(false);
    c.setVertexArrayEnabled(true);
    c.setNormalArrayEnabled(true);
    c.setVertexAttribArrayEnabled(4, true);
    c.bindTexture2dAtUnit(2, objects.texture(0));
    c.bindTexture3dAtUnit(7, objects.texture(1));
    c.setTexture1dEnabledAtUnit(0, true);
    c.setTexGenSEnabledAtUnit(6, true);
    c.setTexCoordArrayEnabledAtUnit(5, true);
    // Comes after the AtUnit calls, so the selected unit is 6 whatever those calls left active.
    // The client unit below is set late for the same reason.
    c.setActiveTexture(6);
    c.setClientActiveTexture(3);
    c.setViewport(3, 4, 50, 60);
    c.setDrawBuffer(GL_FRONT);
    c.pushScissor({5, 6, 7, 8});
    // Two entries with different rectangles, so that both the depth and the contents of the stack
    // change.
    c.pushScissor({6, 7, 8, 9});
    c.setBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
    c.setBlendEquation(GL_FUNC_SUBTRACT);
    c.setBlendColor4f(0.25f, 0.5f, 0.75f, 1);
    c.setAlphaFunc(GL_LESS, 0.25f);
    const float specular[4] = {0.25f, 0.75f, 0.5f, 1};
    c.setMaterialSpecularFrontAndBack(specular);
    // Changes one face only, whereas the specular colour above goes to both.
    c.setMaterialShininessBack(64);
    c.setColorMaterial(GL_FRONT, GL_EMISSION);
    c.setPolygonOffset(-1, -2);
    c.setLineWidth(2);
    c.setPointSize(5);
    c.setShadeModel(GL_FLAT);
    c.setUnpackAlignment(8);
    c.setFrontFace(GL_CW);
    // Starts from a copy, because setLight takes the whole light: the fields not touched here keep
    // their present values.
    GlStateCache::Light light = c.lights[2];
    light.enabled = 1;
    light.position[0] = 7;
    light.ambient[1] = 0.5f;
    light.spotDirection[1] = 1;
    light.spotCutoff = 60;
    light.linearAttenuation = 0.25f;
    c.setLight(2, light);
    const float modelAmbient[4] = {0.5f, 0, 0, 1};
    c.setLightModelAmbient(modelAmbient);
    c.setLightModelColorControl(GL_SEPARATE_SPECULAR_COLOR);
    c.setLightModelLocalViewer(true);
    c.setLightModelTwoSide(true);
    c.bindArrayBuffer(objects.buffer(0));
    c.bindElementArrayBuffer(objects.buffer(1));
    // The same buffer may sit at several binding points, here as element array and as pixel pack
    // buffer.
    c.bindPixelPackBuffer(objects.buffer(1));
    // The draw buffer belongs to the bound frame buffer, and applyDiff sets the draw buffer
    // before the frame-buffer binding: a change of both at once is not restored. Only the read
    // binding changes here.
    c.bindReadFramebuffer(objects.framebuffer(1));
    c.useProgram(objects.program());
    c.setVertexAttribDivisor(1, 3);
}

class ApplyDiffTest : public GlStateTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ApplyDiffTest, ApplyDiffBringsGlAndTheCacheToTheSnapshot) {
    const DirectStateAccess dsa(GetParam());
    GlObjects objects;
    ASSERT_TRUE(objects.linked());
    // The snapshot gets a stack of one entry and the change pushes two more, so applyDiff has to
    // bring three entries back to one.
    glStateCache.pushScissor({10, 10, 20, 20});
    glStateCache.setActiveTexture(1);
    // A full copy by value, which later calls on glStateCache do not alter.
    const GlStateCache snapshot = glStateCache;

    changeEverythingThroughTheCache(objects);
    // Agreement before applyDiff is a precondition: without it, a difference found afterwards
    // could not be blamed on applyDiff.
    ASSERT_THAT(differencesFromGl(glStateCache, true), IsEmpty());
    // Guards against an empty test: if the change had done little, restoring the snapshot would
    // succeed without proving much.
    ASSERT_GT(differencesBetween(glStateCache, snapshot).size(), 40u);

    glStateCache.applyDiff(snapshot);
    // Both checks are needed. An applyDiff that only copied the record would pass this one and
    // fail the next, which asks GL.
    EXPECT_THAT(differencesBetween(glStateCache, snapshot), IsEmpty());
    EXPECT_THAT(differencesFromGl(glStateCache, true), IsEmpty());
    // The snapshot itself holds a scissor entry, so restoring it did not empty the stack.
    glStateCache.clearScissorStack();
}

TEST_P(ApplyDiffTest, ApplyDiffToTheChangedStateAndBack) {
    const DirectStateAccess dsa(GetParam());
    GlObjects objects;
    const GlStateCache original = glStateCache;
    changeEverythingThroughTheCache(objects);
    const GlStateCache changed = glStateCache;
    glStateCache.applyDiff(original);
    // The opposite direction to the restore: from the original values to the changed ones,
    // including the growth of the scissor stack from the original depth.
    glStateCache.applyDiff(changed);
    EXPECT_THAT(differencesBetween(glStateCache, changed), IsEmpty());
    EXPECT_THAT(differencesFromGl(glStateCache, true), IsEmpty());
    // Also takes the test's objects out of the bindings before the destructor of objects deletes
    // them.
    glStateCache.applyDiff(original);
    EXPECT_THAT(differencesFromGl(glStateCache, true), IsEmpty());
}

TEST_P(ApplyDiffTest, ApplyAllPushesTheWholeRecord) {
    const DirectStateAccess dsa(GetParam());
    GlObjects objects;
    const GlStateCache original = glStateCache;
    changeEverythingThroughTheCache(objects);
    const GlStateCache changed = glStateCache;
    // Puts GL back to the original values first; otherwise GL would already match the changed
    // record and applyAll would have nothing to prove.
    glStateCache.applyDiff(original);
    glStateCache = changed; // the cache only: GL holds the original state
    // The record already holds the wanted values, so comparing against it would find no work; GL
    // can only catch up if applyAll sends the values regardless.
    glStateCache.applyAll();
    EXPECT_THAT(differencesFromGl(glStateCache, true), IsEmpty());
    glStateCache.clearScissorStack();
}

TEST_P(ApplyDiffTest, ApplyDiffRestoresTheFrameBufferBindings) {
    const DirectStateAccess dsa(GetParam());
    GlObjects objects;
    // Collects four states, beginning with the one the test started in. The other three share the
    // texture bind on unit 1, so the pairs with state 0 change a texture too.
    std::vector<GlStateCache> states{glStateCache};
    glStateCache.bindFramebuffer(objects.framebuffer(0));
    glStateCache.bindTexture2dAtUnit(1, objects.texture(3));
    states.push_back(glStateCache); // draw and read bound to framebuffer 0
    glStateCache.bindReadFramebuffer(0);
    states.push_back(glStateCache); // drawn to framebuffer 0, read from the window
    glStateCache.bindReadFramebuffer(objects.framebuffer(1));
    // Draws to framebuffer 0 and reads from framebuffer 1, two different objects.
    states.push_back(glStateCache);
    ASSERT_THAT(differencesFromGl(glStateCache, true), IsEmpty());
    // Tries all 16 ordered pairs, including from equal to to, where the second applyDiff must
    // leave everything as it is.
    for (std::size_t from = 0; from < states.size(); ++from) {
        for (std::size_t to = 0; to < states.size(); ++to) {
            // Moves to the starting state from wherever the previous round ended, so this call is
            // a transition of its own.
            glStateCache.applyDiff(states[from]);
            glStateCache.applyDiff(states[to]);
            EXPECT_THAT(differencesBetween(glStateCache, states[to]), IsEmpty());
            EXPECT_THAT(differencesFromGl(glStateCache, true), IsEmpty())
                << "from " << from << " to " << to;
        }
    }
    // Returns to the starting bindings while the frame buffers and the texture still exist;
    // objects deletes them at the end of the test.
    glStateCache.applyDiff(states[0]);
}

INSTANTIATE_TEST_SUITE_P(DirectStateAccess, ApplyDiffTest, ::testing::Bool());

} // namespace
} // namespace KyTest::gl_state_cache_read_apply_test
