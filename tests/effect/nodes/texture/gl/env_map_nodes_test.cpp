// The environment-map nodes on a context: the cube targets they make (side, sample count,
// failures), what a scene drawn through the face cameras leaves in each face, the update switches,
// the depth pass, the environment-pass flag, the draw node's faces and the GL state a render
// leaves.

#include "target_test_support.h"

#include "effect/core/math/cube_face_rotations.h"
#include "effect/core/properties/float_property.h"
#include "effect/nodes/texture/env_map_nodes.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/render_buffer.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_render_test.h"
#include "tests/support/gl_state_comparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace env_map_nodes_test {

using namespace TargetTest;

namespace {

// The colour of the quad on each axis, in face order (+x, -x, +y, -y, +z, -z).
const Rgba axisColours[cubeFaceCount] = {{1, 0, 0, 1}, {0, 1, 1, 1}, {0, 1, 0, 1},
                                         {1, 0, 1, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};

// The face whose rotation a modelview matrix holds, or -1.
int faceOf(const float modelview[16]) {
    // The match is exact, with no tolerance, so a rotation that is even slightly rounded or
    // translated gives -1. The init test relies on this: its modelview belongs to no face.
    for (std::uint32_t face = 0; face < cubeFaceCount; ++face) {
        if (matrixFromArray(modelview) == cubeFaceRotation(face))
            return int(face);
    }
    return -1;
}

// The four colour write bits of the cached write masks.
std::uint8_t colourWrites() {
    // The mask drops the bits above the colour ones, so a test can compare with 0xF for all
    // channels, 0 for none, or a combination such as red and blue.
    return std::uint8_t(glStateCache.writeMasks & 0x0F);
}

// A scene of six quads closing a cube of side 2 around the origin, each in the colour of its
// axis; the quad on +x is left out in environment passes when hidesPositiveX is set (as a
// barrier hides its input). Notes the face, pass and colour writes of each draw.
class AxisQuads : public NodeImpl<SceneSource, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
                                  Detail::EmptyTypes<void>> {
public:
    // Equality covers all three fields, so a test can compare a whole list of draws and check
    // their number, order, pass and write mask at once.
    struct Draw {
        int face;
        std::uint32_t mode;
        std::uint8_t writeMasks;
        bool operator==(const Draw& other) const {
            return face == other.face && mode == other.mode && writeMasks == other.writeMasks;
        }
    };

    const char* label() const override { return "axis quads"; }
    void drawScene(SceneState& state) override {
        // The draw is noted before the early return below, so that an initialisation pass, which
        // draws no quad, is still counted. Each call adds one entry to both lists, so equal
        // indices belong to the same call.
        draws.push_back({faceOf(state.modelview), state.mode, colourWrites()});
        environmentPasses.push_back(state.environmentPass);
        if (state.mode == SceneState::InitPass)
            return;
        for (std::uint32_t axis = 0; axis < cubeFaceCount; ++axis) {
            // Only axis 0 can be skipped, and only while the environment flag is set; the other
            // five quads are drawn in every pass but the initialisation one.
            if (axis == 0 && hidesPositiveX && state.environmentPass != 0)
                continue;
            drawQuad(axis);
        }
        // The last quad leaves yellow as the current colour. White is set again so that the scene
        // leaves no colour of its own behind for the tests that compare the state before and after
        // a render.
        glStateCache.setColor4f(1, 1, 1, 1);
    }

    // The draws of one face.
    std::size_t drawsOf(int face) const {
        // This counts every pass, so with the depth pass on a face would count twice per render.
        std::size_t count = 0;
        for (const Draw& draw : draws)
            count += draw.face == face ? 1 : 0;
        return count;
    }

    bool hidesPositiveX = false;
    std::vector<Draw> draws;
    std::vector<std::uint8_t> environmentPasses;

private:
    // The square at distance 1 on the axis, facing the origin.
    static void drawQuad(std::uint32_t axis) {
        // Axes come in pairs of positive and negative. Axis 3, for example, gives along = 1 and
        // side = -1: the square at y = -1, with z and x running from -1 to 1.
        const int along = int(axis / 2);
        const float side = axis % 2 == 0 ? 1.0f : -1.0f;
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        glStateCache.setColor(axisColours[axis].data());
        glBegin(GL_QUADS);
        for (const auto& corner : corners) {
            float point[3];
            // The indices along, along + 1 and along + 2, modulo 3, are all different, so these
            // three assignments fill the whole uninitialised array.
            point[along] = side;
            point[(along + 1) % 3] = corner[0];
            point[(along + 2) % 3] = corner[1];
            glVertex3fv(point);
        }
        glEnd();
    }
};

// Level 0 of one face of a cube map at a texel, as RGBA floats.
Rgba faceTexel(const Ky::Texture& cube, std::uint32_t face, int x, int y) {
    // glGetTexImage returns a whole level, so the buffer has to hold the full face even though one
    // texel is wanted. Rows follow each other, so texel (8, 8) of a face of side 16 is at 8 * 16 +
    // 8 = 136.
    std::vector<Rgba> texels(std::size_t(cube.width()) * std::size_t(cube.height()));
    ActiveTextureBindingGuard bound(GL_TEXTURE_CUBE_MAP, cube.id());
    // A row of float RGBA texels is a multiple of 16 bytes, so an alignment of 4 adds no padding
    // and the index computed below holds for any width.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA, GL_FLOAT, texels.data());
    return texels[std::size_t(y) * std::size_t(cube.width()) + std::size_t(x)];
}

void expectNear(const Rgba& seen, const Rgba& expected) {
    // The tolerance of 0.01 is wider than one step of an 8-bit channel, about 0.004, so rounding
    // in the stored format does not fail the test.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(seen[i], expected[i], 0.01) << "channel " << i;
}

template <class Prop> Prop& dynamicAs(Node& node, std::uint32_t index) {
    // The cast is to a reference, so a property of another type throws std::bad_cast instead of
    // giving a null pointer to check.
    return dynamic_cast<Prop&>(*node.dynamicProp(index));
}

// An animated value as the renderer applies it: set, and announced when it changed.
void animate(Node& node, std::uint32_t index, std::int32_t value) {
    // Setting the value already held announces nothing. Feeding 5, 5, 5 to a property at 0
    // therefore gives one change, at the first 5, which is what the update-switch tests count on.
    auto& property = dynamicAs<IntPropBase>(node, index);
    if (property.value() == value)
        return;
    property.setValue(value);
    node.notifyDynamicPropChanged(&property);
}

class EnvMapNodes : public KyTest::GlRenderTest {
protected:
    // An "envmap" of the side (no multisampling) over the scene, made active.
    static std::unique_ptr<EnvMapNode> envMap(AxisQuads& scene, std::int32_t side = 8) {
        // Size and sample count are set before setActive because activation makes the target from
        // them. A static property set later has to be announced with staticPropChanged to reach
        // the target.
        auto node = std::make_unique<EnvMapNode>();
        setBounded(*node, CubeTargetSlots::size, side);
        setBounded(*node, CubeTargetSlots::samples, 0);
        EXPECT_TRUE(connect(*node, EnvMapNodeSlots::scene, scene));
        node->setActive(true);
        return node;
    }
    static void clearColour(Node& node, bool on) {
        // The value is set without an announcement, unlike in animate(). The caller does this
        // before the first texture request, which draws all the faces anyway.
        dynamicAs<BoolPropBase>(node, EnvMapNodeSlots::clearColor).setValue(on);
    }
};

// A size that is already a power of two is kept (128 stays 128), others are rounded down (100
// gives 64, 3 gives 2), and 1 is raised to 2.
TEST_F(EnvMapNodes, TheSideIsThePowerOfTwoBelowTheSize) {
    const std::int32_t cases[][2] = {{100, 64}, {1, 2}, {128, 128}, {3, 2}};
    for (const auto& c : cases) {
        EnvMapNode node;
        setBounded(node, CubeTargetSlots::size, c[0]);
        setBounded(node, CubeTargetSlots::samples, 0);
        node.setActive(true);
        const auto cube = node.target().texture();
        ASSERT_NE(cube, nullptr) << c[0];
        EXPECT_EQ(cube->target(), GLenum(GL_TEXTURE_CUBE_MAP));
        EXPECT_EQ(cube->width(), c[1]) << c[0];
        EXPECT_EQ(cube->height(), c[1]) << c[0];
    }
}

TEST_F(EnvMapNodes, FourSamplesAreGrantedOnlyWhereTheyCanBeResolved) {
    for (bool blit : {true, false}) {
        SCOPED_TRACE(blit ? "with blit" : "without blit");
        // The override starts from the features of the current context and changes only the blit
        // extension. It is declared before the node, so the node is both made and destroyed while
        // it is in force.
        Ky::GlFeatureOverride features(KyTest::currentGlFeatures());
        features.features().extensions[Ky::GlExtension::ExtFramebufferBlit] = blit;
        EnvMapNode node;
        setBounded(node, CubeTargetSlots::size, 16);
        setBounded(node, CubeTargetSlots::samples, 4);
        node.setActive(true);
        const CubeRenderTarget& target = node.target();
        // Without blit the request for 4 samples falls back to 0 and the cube is still made; it is
        // not an error.
        EXPECT_EQ(target.samples(), blit ? 4 : 0);
        EXPECT_EQ(target.multisampledFrameBuffer() != nullptr, blit);
        // One depth buffer serves every face: the multisampled frame buffer's, or each face's.
        const auto& depth = (blit ? target.multisampledFrameBuffer() : target.faceFrameBuffer(5))
                                ->attachment(Ky::FrameBuffer::depthIndex)
                                .renderBuffer;
        ASSERT_NE(depth, nullptr);
        EXPECT_EQ(depth->samples(), blit ? 4 : 0);
        // With multisampling the face frame buffers carry no depth, as the drawing happens in the
        // multisampled one. Without it all six point at the same render buffer, here the one read
        // from face 5.
        for (std::uint32_t face = 0; face < cubeFaceCount; ++face) {
            const auto& own = target.faceFrameBuffer(face)->attachment(Ky::FrameBuffer::depthIndex);
            EXPECT_EQ(own.renderBuffer, blit ? nullptr : depth) << face;
        }
    }
}

TEST_F(EnvMapNodes, EveryFaceSeesTheQuadOnItsAxis) {
    for (std::int32_t samples : {0, 4}) {
        SCOPED_TRACE(samples);
        AxisQuads scene;
        auto node = envMap(scene, 16);
        setBounded(*node, CubeTargetSlots::samples, samples);
        // envMap() has already made the target with 0 samples, so the new count has to be
        // announced for the target to be made again.
        node->staticPropChanged(node->staticProp(CubeTargetSlots::samples));
        const auto cube = node->texture();
        ASSERT_NE(cube, nullptr);
        for (std::uint32_t face = 0; face < cubeFaceCount; ++face) {
            SCOPED_TRACE(face);
            // At 90 degrees a square of side 2 at distance 1 fills the view exactly, so the texel
            // near the middle of each face shows only the quad on that face's axis.
            expectNear(faceTexel(*cube, face, 8, 8), axisColours[face]);
        }
        // Exactly six draws, in face order, are expected for both sample counts: multisampling
        // must not add a scene draw.
        ASSERT_EQ(scene.draws.size(), cubeFaceCount);
        for (std::uint32_t face = 0; face < cubeFaceCount; ++face)
            EXPECT_EQ(scene.draws[face], (AxisQuads::Draw{int(face), SceneState::NormalPass, 0xF}));
    }
}

// While its switch is 0 a face is drawn every frame, giving counts 1 and 2. The change to 5 in
// frame 2 draws it a third time, and the count then stays at 3. Face 0 keeps its switch at 0 and
// serves as the control, with one draw per frame.
TEST_F(EnvMapNodes, AFaceUpdatedOnChangeIsDrawnOnceMoreAtTheChangeThenHeld) {
    AxisQuads scene;
    auto node = envMap(scene);
    constexpr int positiveY = 2;
    // The value at each frame: 0 at first, then 5 held.
    const std::int32_t values[] = {0, 0, 5, 5, 5};
    const std::size_t expected[] = {1, 2, 3, 3, 3};
    for (std::size_t frame = 0; frame < std::size(values); ++frame) {
        animate(*node, EnvMapNodeSlots::updatePositiveY, values[frame]);
        // The second request of a frame must draw nothing, otherwise both counts below would be
        // doubled.
        for (int ask = 0; ask < 2; ++ask)
            EXPECT_NE(node->texture(), nullptr);
        EXPECT_EQ(scene.drawsOf(positiveY), expected[frame]) << "frame " << frame;
        EXPECT_EQ(scene.drawsOf(0), frame + 1) << "frame " << frame;
        nextFrame({node.get()});
    }
    // A new target draws the held face once more.
    node->staticPropChanged(node->staticProp(CubeTargetSlots::magFilter));
    node->texture();
    EXPECT_EQ(scene.drawsOf(positiveY), 4u);
}

TEST_F(EnvMapNodes, AFrameOfFrozenFacesMakesNoGlCall) {
    AxisQuads scene;
    auto node = envMap(scene);
    for (std::uint32_t update : EnvMapNodeSlots::faceUpdates)
        animate(*node, update, 1);
    // Moving each switch from 0 to 1 marks its face as changed, so this first request still draws
    // all six. Only the request in the next frame finds nothing to do.
    const auto cube = node->texture();
    nextFrame({node.get()});
    // The counter starts after the first render and the frame change, so it sees the calls of the
    // second request alone.
    KyTest::GlCallCounter counter;
    EXPECT_EQ(node->texture(), cube);
    EXPECT_EQ(counter.total(), 0u) << ::testing::PrintToString(counter.names());
    EXPECT_EQ(scene.draws.size(), cubeFaceCount);
}

TEST_F(EnvMapNodes, TheDepthPassOfEachFaceComesBeforeItsColourPass) {
    AxisQuads scene;
    auto node = envMap(scene);
    setSwitch(*node, EnvMapNodeSlots::depthPass, true);
    node->staticPropChanged(node->staticProp(EnvMapNodeSlots::depthPass));
    // A partial mask set by the caller shows two things at once: the colour pass must open all
    // four channels itself, and the render must put red and blue back afterwards.
    glStateCache.setColorMask(true, false, true, false);
    const auto cube = node->texture();
    std::vector<AxisQuads::Draw> expected;
    for (std::uint32_t face = 0; face < cubeFaceCount; ++face) {
        // The depth pass runs with every colour write off, hence the 0, and the colour pass of the
        // same face follows before the next face begins.
        expected.push_back({int(face), SceneState::DepthPass, 0});
        expected.push_back({int(face), SceneState::NormalPass, 0xF});
    }
    EXPECT_EQ(scene.draws, expected);
    EXPECT_EQ(colourWrites(), GlStateCache::redWriteBit | GlStateCache::blueWriteBit);
    glStateCache.setColorMask(true, true, true, true);
    for (std::uint32_t face = 0; face < cubeFaceCount; ++face)
        expectNear(faceTexel(*cube, face, 4, 4), axisColours[face]);
}

TEST_F(EnvMapNodes, WhatHidesItselfInEnvironmentPassesIsMissingFromTheFaces) {
    AxisQuads scene;
    scene.hidesPositiveX = true;
    auto node = envMap(scene);
    // No quad covers the +x face in this test, so clearing is what gives it a defined colour to
    // compare with.
    clearColour(*node, true);
    const auto cube = node->texture();
    expectNear(faceTexel(*cube, 0, 4, 4), {0, 0, 0, 1}); // cleared; the format has no alpha
    expectNear(faceTexel(*cube, 2, 4, 4), axisColours[2]);
    EXPECT_EQ(scene.environmentPasses, std::vector<std::uint8_t>(cubeFaceCount, 1));
}

TEST_F(EnvMapNodes, ARenderPutsTheStateBackButTheFaceProjection) {
    AxisQuads scene;
    auto node = envMap(scene);
    // The scissor test, a small scissor box and the texture matrix mode are set so that a render
    // that merely reset the state to usual values would be noticed.
    glStateCache.setScissorTestEnabled(true);
    glStateCache.pushScissor({1, 2, 3, 4});
    glStateCache.setMatrixMode(GL_TEXTURE);
    const GlStateCache before = glStateCache;
    EXPECT_NE(node->texture(), nullptr);
    // The first comparison finds cached values the render did not put back. The second compares
    // the cache with GL itself and finds changes that went past the cache.
    EXPECT_EQ(KyTest::differencesBetween(before, glStateCache), std::vector<std::string>{});
    EXPECT_EQ(KyTest::differencesFromGl(glStateCache), std::vector<std::string>{});
    glStateCache.popScissor();
    glStateCache.setScissorTestEnabled(false);
    glStateCache.setMatrixMode(GL_MODELVIEW);
    // The face projection stays loaded: 90 degrees, square, near 0.5 and far 100.
    float projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // The cotangent of half of 90 degrees is 1, which gives both scale terms. The depth terms are
    // (far + near) / (near - far) = -100.5 / 99.5 and 2 * far * near / (near - far) = -100 / 99.5.
    EXPECT_NEAR(projection[0], 1, 1e-5);
    EXPECT_NEAR(projection[5], 1, 1e-5);
    EXPECT_NEAR(projection[10], -100.5f / 99.5f, 1e-5);
    EXPECT_NEAR(projection[14], -100.0f / 99.5f, 1e-5);
    EXPECT_EQ(projection[11], -1);
    // The render does not restore the projection, so the test loads the identity itself before it
    // ends.
    glStateCache.setMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glStateCache.setMatrixMode(GL_MODELVIEW);
}

TEST_F(EnvMapNodes, PlanesThatGiveNoProjectionDrawNoFace) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();
    // The cases are an empty depth range, where far - near is 0, a near plane that is not a
    // number, and an infinite far plane. The cube is still handed out in each.
    const float cases[][2] = {{1, 1}, {nan, 100}, {0.5f, infinity}};
    for (const auto& planes : cases) {
        AxisQuads scene;
        auto node = envMap(scene);
        dynamicAs<FloatPropBase>(*node, EnvMapNodeSlots::near).setValue(planes[0]);
        dynamicAs<FloatPropBase>(*node, EnvMapNodeSlots::far).setValue(planes[1]);
        EXPECT_NE(node->texture(), nullptr);
        EXPECT_TRUE(scene.draws.empty()) << planes[0] << " " << planes[1];
        // The faces stay marked and are drawn as soon as the planes allow it.
        EXPECT_EQ(node->changeMarks(), allCubeFaces);
    }
}

TEST_F(EnvMapNodes, WithoutATargetNothingIsDrawnAndNoTextureHandedOut) {
    AxisQuads scene;
    // The node is connected but never made active, so it has no target. A request must then return
    // null before it touches GL or the scene.
    EnvMapNode node;
    ASSERT_TRUE(connect(node, EnvMapNodeSlots::scene, scene));
    KyTest::GlCallCounter counter;
    EXPECT_EQ(node.texture(), nullptr);
    EXPECT_EQ(counter.total(), 0u);
    EXPECT_TRUE(scene.draws.empty());
}

TEST_F(EnvMapNodes, ATargetThatCannotBeMadeFailsLeavingNothingAndTheBindingBack) {
    const auto caller = Ky::FrameBuffer::create();
    // A frame buffer other than 0 is bound first, so that a node that simply bound 0 after making
    // its target would fail the binding check below.
    glStateCache.bindFramebuffer(caller->id());
    struct Case {
        std::uint32_t format;
        bool made;
    };
    // A luminance format is made, in its colour counterpart where the driver needs it.
    const Case cases[] = {{0x1234, false}, {GL_LUMINANCE16F_ARB, true}, {GL_LUMINANCE, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EnvMapNode node;
        setEnum(node, CubeTargetSlots::format, c.format);
        setBounded(node, CubeTargetSlots::size, 4);
        try {
            node.setActive(true);
            // This line is reached only when activation did not throw, so together with the check
            // in the handler each case is tested for the right outcome.
            EXPECT_TRUE(c.made);
        } catch (const std::runtime_error& failure) {
            EXPECT_FALSE(c.made);
            EXPECT_EQ(std::string(failure.what()),
                      std::string("envmap: ") +
                          Ky::FrameBuffer::statusText(GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT));
        }
        // The refused format can leave errors queued in GL. They are taken out here so that a
        // later check does not report them as its own.
        while (glGetError() != GL_NO_ERROR) {
        }
        EXPECT_EQ(glStateCache.drawFramebuffer, caller->id());
        EXPECT_EQ(node.target().usable(), c.made);
        EXPECT_EQ(node.target().faceFrameBuffer(0) != nullptr, c.made);
        EXPECT_EQ(node.texture() != nullptr, c.made);
    }
    // The binding is released while the caller's frame buffer still exists; it is destroyed when
    // the function returns.
    glStateCache.bindFramebuffer(0);
}

TEST_F(EnvMapNodes, TheDrawNodeDrawsEachSinkIntoItsFaceAndMapsItsUpdateSwitches) {
    std::vector<std::unique_ptr<ClearDraw>> draws;
    EnvMapDrawNode node;
    setBounded(node, CubeTargetSlots::size, 4);
    setBounded(node, CubeTargetSlots::samples, 0);
    for (std::uint32_t face = 0; face < cubeFaceCount; ++face) {
        if (face == 3)
            continue; // an empty sink: its face is left alone
        // The sinks live on the heap, so the references given to connect stay valid when the
        // vector grows and moves its pointers.
        draws.push_back(std::make_unique<ClearDraw>(axisColours[face]));
        ASSERT_TRUE(connect(node, EnvMapDrawNodeSlots::faces, *draws.back(), face));
    }
    node.setActive(true);
    const auto cube = node.texture();
    ASSERT_NE(cube, nullptr);
    for (std::uint32_t face = 0; face < cubeFaceCount; ++face) {
        if (face != 3)
            expectNear(faceTexel(*cube, face, 1, 1), axisColours[face]);
    }
    // Each update property freezes the face of its name.
    const std::uint32_t byProperty[] = {
        EnvMapDrawNodeSlots::updatePositiveX, EnvMapDrawNodeSlots::updateNegativeX,
        EnvMapDrawNodeSlots::updatePositiveY, EnvMapDrawNodeSlots::updateNegativeY,
        EnvMapDrawNodeSlots::updatePositiveZ, EnvMapDrawNodeSlots::updateNegativeZ};
    std::uint8_t frozen = 0;
    for (std::uint32_t face = 0; face < cubeFaceCount; ++face) {
        animate(node, byProperty[face], 1);
        // The expected marks gather one bit per frozen face: 1, then 3, then 7, up to 63. This
        // only fits if the earlier texture request cleared every mark, including that of face 3
        // with its empty sink.
        frozen = std::uint8_t(frozen | (1u << face));
        EXPECT_EQ(node.changeMarks(), frozen) << face;
    }
    // The first new frame uses up the marks left by the switches. In the one after it every face
    // is frozen and unchanged, so none is due.
    nextFrame({&node});
    node.texture();
    nextFrame({&node});
    EXPECT_EQ(node.dueFaces(), 0);
}

TEST_F(EnvMapNodes, InitDrawsTheSceneOnceInTheInitialisationPass) {
    AxisQuads scene;
    EnvMapNode node;
    ASSERT_TRUE(connect(node, EnvMapNodeSlots::scene, scene));
    const GlStateCache before = glStateCache;
    node.initOnce();
    // The node was never made active, so initialisation needs no target. The scene is drawn under
    // a modelview of no face, with all colour writes on and the environment flag off.
    EXPECT_EQ(scene.draws, (std::vector<AxisQuads::Draw>{{-1, SceneState::InitPass, 0xF}}));
    EXPECT_EQ(scene.environmentPasses, std::vector<std::uint8_t>{0});
    EXPECT_EQ(KyTest::differencesBetween(before, glStateCache), std::vector<std::string>{});
}

} // namespace

} // namespace env_map_nodes_test
