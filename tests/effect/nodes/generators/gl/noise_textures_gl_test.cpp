// The noise texture nodes on a real context: the texels read back match the fills (clamped, as
// GL_LUMINANCE keeps them) with and without pixel buffers and direct state access, the activation
// lifecycles, activations again that allocate nothing, and what an animated node does per frame.

#include "base/allocation.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/util/gradient_noise.h"
#include "effect/nodes/generators/noise_1d_node.h"
#include "effect/nodes/generators/noise_fill.h"
#include "effect/nodes/generators/perlin_anim_nodes.h"
#include "effect/nodes/generators/perlin_texture_nodes.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/texture.h"
#include "gfx/state/gl_state_savers.h"
#include "tests/gfx/feature_pose.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace noise_textures_gl_test {

namespace {

using namespace Kyed::Effect;
namespace Util = Kyed::Effect::Util;
namespace Ext = Ky::GlExtension;

// Compares what the noise nodes leave in their textures with texels computed here on the CPU.
// staticFill and animatedFill make the expected texels, luminanceOf reads the real ones back, and
// largestError turns the pair into one number held against oneStep. underEveryPose repeats a test
// body under four sets of reported driver features, so such a body creates its nodes itself. Other
// tests count GL calls and heap allocations, or compare texture pointers. Static props are set
// before initOnce, which comes before setActive(true); once a node is active, a changed static
// prop has to be announced with notifyStaticPropChanged.
class NoiseTexturesGl : public KyTest::GlTest {};

// The current context with pixel buffers (OpenGL 2.1 or the extension) and direct state access
// each taken away or kept, while alive.
class DriverPose {
public:
    DriverPose(bool pixelBuffers, bool directStateAccess)
        : pose_(features(pixelBuffers, directStateAccess)) {}

private:
    // Starts from what the current context reports and takes features away. A true argument adds
    // nothing: on a driver without direct state access, {true, true} and {true, false} run alike.
    static Ky::GlFeatures features(bool pixelBuffers, bool directStateAccess) {
        Ky::GlFeatures features = KyTest::currentGlFeatures();
        if (!pixelBuffers) {
            // Either the version or the extension is enough to offer pixel buffers, so both have
            // to go. The direct state access flag is left alone, which keeps the two choices
            // independent.
            features.version = {2, 0, 0};
            features.extensions[Ext::ArbPixelBufferObject] = false;
        }
        if (!directStateAccess)
            features.extensions[Ext::ExtDirectStateAccess] = false;
        return features;
    }

    Ky::GlFeatureOverride pose_;
};

struct Pose {
    bool pixelBuffers;
    bool directStateAccess;
};
const Pose poses[] = {{true, true}, {true, false}, {false, true}, {false, false}};

// Labels failures with the pose they happened under: {true, false} gives "pixel buffers, no DSA".
std::string poseName(const Pose& pose) {
    return std::string(pose.pixelBuffers ? "pixel buffers" : "no pixel buffers") + ", " +
           (pose.directStateAccess ? "DSA" : "no DSA");
}

// Runs body once under each pose.
template <class Body> void underEveryPose(const Body& body) {
    for (const Pose& pose : poses) {
        SCOPED_TRACE(poseName(pose));
        // Local to one iteration, so the override ends before the next pose reads the current
        // features and reductions don't pile up. What body creates in its own scope is destroyed
        // while the pose still holds.
        const DriverPose driver(pose.pixelBuffers, pose.directStateAccess);
        // A failed ASSERT inside a lambda body returns from that lambda alone, so the remaining
        // poses still run.
        body();
    }
}

// Level 0 of a texture as luminance floats.
std::vector<float> luminanceOf(const Ky::Texture& texture) {
    ActiveTextureBindingGuard binding(texture.target(), texture.id());
    // With a buffer bound to this target, GL would take the pointer given to glGetTexImage as an
    // offset into that buffer and leave the vector unwritten.
    BufferBindingGuard noPackBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // Widened before multiplying. The 16-sided cube gives 16 * 16 * 16 = 4096 texels; a 1D texture
    // has to report height and depth as 1 for its count to match a fill.
    std::vector<float> texels(static_cast<std::size_t>(texture.width()) *
                              static_cast<std::size_t>(texture.height()) *
                              static_cast<std::size_t>(texture.depth()));
    glGetTexImage(texture.target(), 0, GL_LUMINANCE, GL_FLOAT, texels.data());
    return texels;
}

// The largest distance of the texels read back from the fill clamped to [0, 1], as GL keeps it.
float largestError(const std::vector<float>& read, const std::vector<float>& fill) {
    // Different sizes count as the full range, 1.0, which exceeds oneStep and fails the comparison
    // without indexing past the shorter vector.
    if (read.size() != fill.size())
        return 1.0f;
    float largest = 0.0f;
    for (std::size_t i = 0; i < read.size(); ++i)
        largest = std::max(largest, std::fabs(read[i] - std::clamp(fill[i], 0.0f, 1.0f)));
    return largest;
}

// One step of an eight-bit channel, about 0.0039. Rounding to the nearest step is off by at most
// half of this, and rounding down by less than all of it.
constexpr float oneStep = 1.0f / 255.0f;

template <class Prop> void setInt(Node& node, std::uint32_t slot, std::int32_t value) {
    // The cast to a reference throws std::bad_cast when the slot holds another kind of prop, so a
    // wrong slot ends the test instead of writing elsewhere. The value alone is set; telling an
    // active node is left to the caller.
    dynamic_cast<Prop&>(*node.staticProp(slot)).setValue(value);
}

void setPhase(Node& node, float phase) {
    // Slot 0 has to be the phase in each animated node passed here. The changed flag is raised by
    // hand, and texture() is expected to lower it again once it has regenerated.
    dynamic_cast<FloatPropBase&>(*node.dynamicProp(0)).setValue(phase);
    node.setPropsChanged(true);
}

// The fill of a static node of the kind with the given props.
std::vector<float> staticFill(NoiseKind kind, int dimensions, std::int32_t size,
                              std::int32_t levels, std::int32_t octaves, std::uint32_t seed) {
    const NoiseLattice lattice = noiseLattice(kind, size, levels, octaves, 256);
    // Sized from lattice.side rather than from the size argument, because the fill is laid out by
    // the lattice.
    std::vector<float> texels(texelCount(lattice.side, dimensions));
    // Pass 2 or 3 for dimensions: any value other than 3 takes the 2D fill, while texelCount is
    // given the number itself.
    if (dimensions == 3) {
        Util::Gradients3d gradients;
        Util::makeGradients3d(gradients, seed);
        fillNoise3d(texels.data(), lattice, gradients);
    } else {
        Util::Gradients2d gradients;
        Util::makeGradients2d(gradients, seed);
        fillNoise2d(texels.data(), lattice, gradients);
    }
    return texels;
}

std::vector<float> plasma3dFill(std::uint32_t seed) {
    // The tests set just the size and the seed, so 6 levels and 5 octaves have to equal the node's
    // defaults. Changing those defaults means changing this line too.
    return staticFill(NoiseKind::Plasma, 3, 16, 6, 5, seed);
}

std::vector<float> turbulence2dFill(std::uint32_t seed) {
    // As for the cube, 6 and 4 stand for defaults the test leaves untouched, and 64 is the size it
    // sets.
    return staticFill(NoiseKind::Turbulence, 2, 64, 6, 4, seed);
}

std::vector<float> animatedFill(NoiseKind kind, std::int32_t levels, std::int32_t octaves,
                                std::int32_t size, float phase, bool encode) {
    // Mind the parameter order: levels and octaves come before size here, but after it in
    // staticFill.
    const NoiseLattice lattice = noiseLattice(kind, size, levels, octaves, 4096);
    Util::Gradients3d gradients;
    // Seed 1 is fixed because the animated tests leave the node's seed at its default.
    Util::makeGradients3d(gradients, 1);
    std::vector<float> texels(texelCount(lattice.side, 2));
    // The texels form a square, yet the gradients are three-dimensional: the phase is the third
    // coordinate, so each frame is another slice of the same noise.
    fillNoisePlane(texels.data(), lattice, gradients, phase, encode);
    return texels;
}

TEST_F(NoiseTexturesGl, StaticTexturesHoldTheFillAndUpdateInPlace) {
    underEveryPose([&] {
        PerlinPlasma3dNode cube;
        setInt<BoundedIntPropBase>(cube, PerlinOctaveNodeSlots::textureSize, 16);
        PerlinTurbulence2dNode square;
        setInt<BoundedIntPropBase>(square, PerlinOctaveNodeSlots::textureSize, 64);
        for (Node* node : {static_cast<Node*>(&cube), static_cast<Node*>(&square)}) {
            node->initOnce();
            node->setActive(true);
        }
        // Holding the pointer keeps this texture alive, so the equality check after the seed
        // change can't be met by a new object at a reused address.
        const std::shared_ptr<Ky::Texture> cubeTexture = cube.texture();
        ASSERT_TRUE(cubeTexture);
        EXPECT_EQ(cubeTexture->target(), GLenum(GL_TEXTURE_3D));
        EXPECT_EQ(cubeTexture->depth(), 16);
        EXPECT_LE(largestError(luminanceOf(*cubeTexture), plasma3dFill(1)), oneStep);
        ASSERT_TRUE(square.texture());
        EXPECT_LE(largestError(luminanceOf(*square.texture()), turbulence2dFill(1)), oneStep);

        // A changed seed while active: the same texture object, the new texels.
        setInt<BoundedIntPropBase>(cube, PerlinOctaveNodeSlots::seed, 99);
        // Setting the value doesn't reach the active node by itself; this call is what makes it
        // refill its texture.
        cube.notifyStaticPropChanged(cube.staticProp(PerlinOctaveNodeSlots::seed));
        EXPECT_EQ(cube.texture(), cubeTexture);
        EXPECT_LE(largestError(luminanceOf(*cubeTexture), plasma3dFill(99)), oneStep);
        setInt<BoundedIntPropBase>(square, PerlinOctaveNodeSlots::seed, 99);
        square.notifyStaticPropChanged(square.staticProp(PerlinOctaveNodeSlots::seed));
        EXPECT_LE(largestError(luminanceOf(*square.texture()), turbulence2dFill(99)), oneStep);

        // A changed size while active: a new texture of the new size.
        setInt<BoundedIntPropBase>(square, PerlinOctaveNodeSlots::textureSize, 32);
        square.notifyStaticPropChanged(square.staticProp(PerlinOctaveNodeSlots::textureSize));
        ASSERT_TRUE(square.texture());
        EXPECT_EQ(square.texture()->width(), 32);
        // The seed is still 99 from the step before, so the expected fill combines the new size
        // with that seed.
        EXPECT_LE(largestError(luminanceOf(*square.texture()),
                               staticFill(NoiseKind::Turbulence, 2, 32, 6, 4, 99)),
                  oneStep);
    });
}

TEST_F(NoiseTexturesGl, AnimatedTexturesFollowThePhase) {
    underEveryPose([&] {
        PerlinPlasma2dAnimNode node;
        setInt<BoundedIntPropBase>(node, PerlinOctaveAnimNodeSlots::textureSize, 64);
        node.initOnce();
        node.setActive(true);
        const std::shared_ptr<Ky::Texture> texture = node.texture();
        ASSERT_TRUE(texture);
        EXPECT_LE(largestError(luminanceOf(*texture),
                               animatedFill(NoiseKind::Plasma, 6, 4, 64, 0.0f, false)),
                  oneStep);
        // Several frames: each regenerates into the same texture, through both buffers in turn.
        for (float phase : {1.5f, -2.0f, 2.0f, 7.25f}) {
            setPhase(node, phase);
            // This call does the regenerating. The read-back below goes through the pointer held
            // since activation, so without it the previous frame's texels would be compared.
            EXPECT_EQ(node.texture(), texture);
            EXPECT_FALSE(node.propsChanged());
            // The sign of the phase is expected to make no difference: -2.0 and 2.0 follow each
            // other and must give the same texels.
            EXPECT_LE(largestError(luminanceOf(*texture), animatedFill(NoiseKind::Plasma, 6, 4, 64,
                                                                       std::fabs(phase), false)),
                      oneStep)
                << phase;
        }
        node.setActive(false);
    });
}

TEST_F(NoiseTexturesGl, AChangedFrameMapsAndUploadsOnceAndAllocatesNothing) {
    PerlinPlasma2dAnimNode node;
    node.initOnce();
    node.setActive(true);
    ASSERT_TRUE(node.texture());
    // Finds out whether this build counts allocations. If the count stays put, the allocation loop
    // is skipped, and the GL call checks still run.
    const std::uint64_t counted = totalAllocationCount();
    ::operator delete(::operator new(1)); // a call, unlike a new-expression, is never elided
    const bool countsAllocations = totalAllocationCount() != counted;

    float phase = 0.0f;
    if (countsAllocations) {
        for (int frame = 0; frame < 3; ++frame) {
            setPhase(node, phase += 0.5f);
            // Taken after setPhase, so the count covers texture() alone.
            const std::uint64_t before = totalAllocationCount();
            node.texture();
            EXPECT_EQ(totalAllocationCount(), before) << frame;
        }
    }
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        setPhase(node, phase += 0.5f);
        KyTest::GlCallCounter calls;
        node.texture();
        // The two names are the bound and the direct state access form of one operation. The sum
        // accepts either path but not both, and needs a context with pixel buffers.
        EXPECT_EQ(calls.count("glMapBufferRange") + calls.count("glMapNamedBufferRangeEXT"), 1u);
        EXPECT_EQ(calls.count("glTexSubImage2D") + calls.count("glTextureSubImage2DEXT"), 1u);
        // Storage is never specified again for a mere change of phase; the new texels go into the
        // existing image.
        EXPECT_EQ(calls.count("glTexImage2D") + calls.count("glTextureImage2DEXT"), 0u);

        // No change, no work, however often asked.
        calls.clear();
        node.texture();
        node.texture();
        EXPECT_EQ(calls.total(), 0u);
    }
    // Deactivated, nothing is left to generate with, even when asked after a change.
    node.setActive(false);
    setPhase(node, 9.0f);
    EXPECT_FALSE(node.texture());
}

// A scene shown again activates its texture nodes again: once a first activation has been
// released, making the textures, buffers and tables anew takes nothing from the heap.
template <class Node> void expectActivationsAllocateNothing() {
    Node node;
    SCOPED_TRACE(node.label());
    node.initOnce();
    for (int activation = 0; activation < 3; ++activation) {
        // Read after the trace label and the node's initialisation, so neither is counted. The
        // first round may allocate and isn't judged; the later two must leave the count unchanged.
        const std::uint64_t before = totalAllocationCount();
        node.setActive(true);
        ASSERT_TRUE(node.texture());
        node.setActive(false);
        if (activation > 0) {
            EXPECT_EQ(totalAllocationCount(), before) << "activation " << activation;
        }
    }
}

TEST_F(NoiseTexturesGl, ActivationsAfterTheFirstAllocateNothing) {
    const std::uint64_t counted = totalAllocationCount();
    ::operator delete(::operator new(1)); // a call, unlike a new-expression, is never elided
    // Unlike the test above, this one has nothing else to check, so it is skipped as a whole.
    if (totalAllocationCount() == counted)
        GTEST_SKIP() << "this build keeps the system's allocation functions and counts nothing";
    expectActivationsAllocateNothing<Noise1dNode>();
    expectActivationsAllocateNothing<PerlinNoise2dNode>();
    expectActivationsAllocateNothing<PerlinPlasma3dNode>();
    expectActivationsAllocateNothing<PerlinNoise2dAnimNode>();
    expectActivationsAllocateNothing<PerlinPlasma2dAnimNode>();
}

TEST_F(NoiseTexturesGl, SrgbEncodingOnlyWithoutSrgbTextures) {
    for (bool srgbTextures : {true, false}) {
        SCOPED_TRACE(srgbTextures ? "sRGB textures" : "no sRGB textures");
        KyTest::WithoutExtensions pose({Ext::ExtTextureSrgb});
        // Sets the flag either way, so both cases run whatever the driver itself offers. The
        // assertion below confirms that the pose took effect.
        pose.features().extensions[Ext::ExtTextureSrgb] = srgbTextures;
        ASSERT_EQ(hasSrgbTextures(), srgbTextures);
        PerlinNoise2dAnimNode node;
        setInt<BoundedIntPropBase>(node, PerlinNoiseAnimNodeSlots::textureSize, 32);
        dynamic_cast<BoolPropBase&>(*node.staticProp(PerlinNoiseAnimNodeSlots::srgbEncode))
            .setValue(true);
        // Set before activation, so the very first fill already has to use phase 3.
        setPhase(node, 3.0f);
        node.initOnce();
        node.setActive(true);
        ASSERT_TRUE(node.texture());
        // The node's encode prop is on in both cases, but encoded texels are expected just when
        // sRGB textures are missing.
        EXPECT_LE(largestError(luminanceOf(*node.texture()),
                               animatedFill(NoiseKind::Noise, 3, 0, 32, 3.0f, !srgbTextures)),
                  oneStep);
        node.setActive(false);
    }
}

TEST_F(NoiseTexturesGl, PersistentTexturesOutliveDeactivation) {
    for (bool persistent : {false, true}) {
        SCOPED_TRACE(persistent ? "persistent" : "not persistent");
        PerlinNoise2dNode node;
        dynamic_cast<BoolPropBase&>(*node.staticProp(PerlinNoiseNodeSlots::persistent))
            .setValue(persistent);
        node.initOnce();
        // A persistent node already has its texture after initOnce, before any activation; the
        // other kind has none yet.
        EXPECT_EQ(static_cast<bool>(node.texture()), persistent);
        node.setActive(true);
        // This reference keeps the first texture readable after a node that isn't persistent lets
        // go of it, and stops its address from being reused before the comparison at the end.
        const std::shared_ptr<Ky::Texture> made = node.texture();
        ASSERT_TRUE(made);
        EXPECT_EQ(made->width(), 256);
        node.setActive(false);
        EXPECT_EQ(node.texture(), persistent ? made : nullptr);
        node.setActive(true);
        // Exact equality, with no tolerance: the same props have to give the same stored texels,
        // whether the texture was kept or made anew.
        EXPECT_EQ(luminanceOf(*node.texture()), luminanceOf(*made));
        EXPECT_EQ(node.texture() == made, persistent);
    }
}

TEST_F(NoiseTexturesGl, WhiteNoiseIsTheSameOnEveryActivation) {
    underEveryPose([&] {
        Noise1dNode node;
        node.initOnce();
        EXPECT_FALSE(node.texture());
        node.setActive(true);
        const std::shared_ptr<Ky::Texture> first = node.texture();
        ASSERT_TRUE(first);
        EXPECT_EQ(first->target(), GLenum(GL_TEXTURE_1D));
        // 128 has to match the node's default width, or largestError returns 1.0 for the differing
        // sizes.
        std::vector<float> fill(128);
        // The fill takes no seed, so repeated calls have to yield the same values; both this
        // comparison and the one after reactivation depend on that.
        fillWhiteNoise(fill.data(), fill.size());
        EXPECT_LE(largestError(luminanceOf(*first), fill), oneStep);
        node.setActive(false);
        EXPECT_FALSE(node.texture());
        node.setActive(true);
        EXPECT_EQ(luminanceOf(*node.texture()), luminanceOf(*first));
    });
}

} // namespace

} // namespace noise_textures_gl_test
