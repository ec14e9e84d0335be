// What the texture nodes decide without drawing: the file lists, the choices and ranges their
// constructors take from the driver, and the colour handling and internal format of a colour
// map under every driver the table names.

#include "base/colour_space.h"
#include "effect/core/streams/color_func_source.h"
#include "effect/nodes/texture/color_map_bake.h"
#include "effect/nodes/texture/color_map_nodes.h"
#include "effect/nodes/texture/file_texture_nodes.h"
#include "effect/nodes/texture/pixmap_texture_node.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_context.h"
#include "gfx/binding/reference_driver.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace texture_nodes_test {

using namespace Kyed::Effect;

namespace {

// The list of choices ends with an entry whose name is null, which is not counted. A list without
// that entry would be read past its end.
std::size_t choiceCount(const EnumChoice* domain) {
    std::size_t count = 0;
    while (domain[count].name != nullptr)
        ++count;
    return count;
}

TEST(FileTextureNodes, ListTheirFiles) {
    // The pose answers for the driver while it is alive. It is declared before the nodes because
    // their constructors ask for limits and features.
    const Ky::ReferenceDriverPose pose;
    Texture2dNode flat;
    std::set<std::string> files;
    flat.collectFiles(files);
    EXPECT_EQ(files, std::set<std::string>{""}) << "an unnamed file is listed as it is";

    TextureCubeNode cube;
    // Names five of the six faces and leaves the last, face 5, without a file.
    for (std::uint32_t i = 0; i < 5; ++i)
        cube.face(i).setPath("face" + std::to_string(i) + ".png");
    // collectFiles adds to the set it is given, so the entry of the flat texture has to go first.
    files.clear();
    cube.collectFiles(files);
    EXPECT_TRUE(files.empty()) << "a cube with an unnamed face lists nothing";
    cube.face(5).setPath("face5.png");
    cube.collectFiles(files);
    EXPECT_EQ(files.size(), 6u);
}

TEST(FileTextureNodes, TakeTheirRangesFromTheDriver) {
    // Not const, because the version is lowered further down. The first node sees the driver as it
    // was posed, the second as it is after the changes.
    Ky::ReferenceDriverPose pose;
    {
        Texture2dNode node;
        EXPECT_EQ(node.anisotropy().maximum(), Ky::glLimits().maxAnisotropy);
        EXPECT_EQ(node.anisotropy().value(), 1.0f);
        EXPECT_EQ(choiceCount(static_cast<EnumProp&>(*node.staticProp(3)).domain()), 5u);
    }
    // Copied and stored back as a whole, so that the other limits keep their values. This has to
    // come before the node is made, since the range is taken in the constructor.
    Ky::GlLimits weak = Ky::glLimits();
    weak.maxAnisotropy = 1.0f;
    Ky::storeGlLimits(weak);
    pose.features().version = {1, 3, 0};
    Texture2dNode old;
    EXPECT_EQ(old.anisotropy().minimum(), 1.0f);
    // A driver limit of 1 would make the range run from 1 to 1, so the upper end is raised to 2.
    EXPECT_EQ(old.anisotropy().maximum(), 2.0f) << "the range is never empty";
    for (std::uint32_t wrap : {Texture2dNodeSlots::wrapS, Texture2dNodeSlots::wrapT}) {
        const EnumChoice* domain = static_cast<EnumProp&>(*old.staticProp(wrap)).domain();
        EXPECT_EQ(choiceCount(domain), 4u) << "no mirrored repeat below OpenGL 1.4";
        EXPECT_FALSE(isChoiceOf(domain, GL_MIRRORED_REPEAT));
    }
}

// Changes some properties and leaves others, then checks that the request follows the former and
// keeps the defaults for the latter.
TEST(FileTextureNodes, BuildTheirParametersFromTheProperties) {
    const Ky::ReferenceDriverPose pose;
    Texture2dNode node;
    FileTextureRequest request = node.request();
    EXPECT_EQ(request.target, std::uint32_t(GL_TEXTURE_2D));
    EXPECT_TRUE(request.params == Ky::TextureParams::defaults);
    EXPECT_TRUE(request.useCache);
    node.uncached().setValue(true);
    node.srgb().setValue(false);
    node.anisotropy().setValue(4.0f);
    static_cast<EnumProp&>(*node.staticProp(Texture2dNodeSlots::wrapT)).setValue(GL_CLAMP);
    // A request is a value built at the time of the call. The earlier one does not follow the
    // properties, so a new one is needed.
    request = node.request();
    // The property and the field have opposite senses: uncached set to true turns useCache off.
    EXPECT_FALSE(request.useCache);
    EXPECT_FALSE(request.params.srgb);
    EXPECT_EQ(request.params.maxAnisotropy, 4.0f);
    EXPECT_EQ(request.params.wrapT, std::uint32_t(GL_CLAMP));
    // wrapS was not touched and keeps its default, which shows that the two directions are read
    // from separate properties.
    EXPECT_EQ(request.params.wrapS, std::uint32_t(GL_REPEAT));

    Texture1dNode line;
    line.compress().setValue(true);
    EXPECT_TRUE(line.request().params.compress);
    EXPECT_EQ(line.request().params.maxAnisotropy, 1.0f) << "a 1D texture keeps the default";
}

// f(c) = (c.r / 2, c.g, c.b, c.a): a function that differs from the identity.
class HalfRed : public NodeImpl<ColorFuncSource, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
                                Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "half red"; }
    // Red alone is changed, so red shows whether the function ran at all, while green and blue
    // show the colour conversions by themselves.
    Kyen::Rgba apply(const Kyen::Rgba& c) override { return {c.r / 2, c.g, c.b, c.a}; }
};

TEST(ColorMapHandling, FollowsTheFirstMatchingRow) {
    using H = ColorMapHandling;
    struct Case {
        bool srgbTextures, srgbFormat, linearInput, linearOutput;
        H handling;
    };
    // The flags of a row stand in the order of the struct. The first and the seventh row differ in
    // srgbTextures alone: with sRGB textures the values are stored as they are, without them the
    // input is decoded and the output encoded.
    const Case cases[] = {
        {true, false, false, false, H::plain},        {true, false, true, true, H::plain},
        {false, false, true, true, H::plain},         {true, true, false, false, H::encodeOutput},
        {true, true, false, true, H::encodeOutput},   {false, false, true, false, H::encodeOutput},
        {false, false, false, false, H::convertBoth}, {false, false, false, true, H::decodeInput},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(colorMapHandling(c.srgbTextures, c.srgbFormat, c.linearInput, c.linearOutput),
                  c.handling)
            << c.srgbTextures << c.srgbFormat << c.linearInput << c.linearOutput;
    }
}

// Each expected value is put together from the conversions by hand. For convertBoth the order is
// decode, apply, encode; applying the function to the encoded colour would give a different red.
TEST(ColorMapHandling, ConvertsAsEachRowSays) {
    const Ky::ReferenceDriverPose pose;
    HalfRed f;
    const Kyen::Rgba in{0.5f, 0.25f, 0.75f, 1};
    const Kyen::Rgba halved = f.apply(in);
    struct Case {
        ColorMapHandling handling;
        ColorFuncSource* function;
        Kyen::Rgba expected;
    };
    // A null function stands for the identity. Under convertBoth the decoding and encoding then
    // cancel and the input comes back, while under encodeOutput the encoding remains.
    const Case cases[] = {
        {ColorMapHandling::plain, &f, halved},
        {ColorMapHandling::encodeOutput, &f, linearToSrgb(halved)},
        {ColorMapHandling::convertBoth, &f, linearToSrgb(f.apply(srgbToLinear(in)))},
        {ColorMapHandling::convertBoth, nullptr, in},
        {ColorMapHandling::decodeInput, &f, f.apply(srgbToLinear(in))},
        {ColorMapHandling::encodeOutput, nullptr, linearToSrgb(in)},
    };
    for (const Case& c : cases) {
        const Kyen::Rgba value = colorMapValue(c.handling, c.function, in);
        // Compared with a tolerance of a few float steps, since decoding and encoding again need
        // not return the exact bits.
        EXPECT_FLOAT_EQ(value.r, c.expected.r) << int(c.handling);
        EXPECT_FLOAT_EQ(value.g, c.expected.g) << int(c.handling);
        EXPECT_FLOAT_EQ(value.b, c.expected.b) << int(c.handling);
        EXPECT_FLOAT_EQ(value.a, c.expected.a) << int(c.handling);
    }
}

TEST(ColorMapFormat, FallsBackToWhatTheDriverHas) {
    struct Case {
        bool packedFloat, textureFloat, srgbTextures;
        std::uint32_t requested, resolved;
    };
    // The fallback goes in steps: without packed floats GL_R11F_G11F_B10F becomes GL_RGB16F, and
    // without float textures as well it becomes GL_RGB. Luminance formats stay luminance, and a
    // format the function does not know is passed through unchanged.
    const Case cases[] = {
        {true, true, true, GL_R11F_G11F_B10F, GL_R11F_G11F_B10F},
        {false, true, true, GL_R11F_G11F_B10F, GL_RGB16F},
        {false, false, true, GL_R11F_G11F_B10F, GL_RGB},
        {true, false, true, GL_RGB32F, GL_RGB},
        {true, false, true, GL_LUMINANCE16F_ARB, GL_LUMINANCE},
        {true, true, true, GL_LUMINANCE32F_ARB, GL_LUMINANCE32F_ARB},
        {true, true, false, GL_SRGB, GL_RGB},
        {true, true, false, GL_SLUMINANCE, GL_LUMINANCE},
        {true, true, true, GL_SRGB, GL_SRGB},
        {true, true, true, 0x1234, 0x1234},
    };
    for (const Case& c : cases) {
        // A new pose for each row, so that the extensions set for one do not carry over to the
        // next.
        Ky::ReferenceDriverPose pose;
        auto& extensions = pose.features().extensions;
        extensions[Ky::GlExtension::ExtPackedFloat] = c.packedFloat;
        extensions[Ky::GlExtension::ArbTextureFloat] = c.textureFloat;
        extensions[Ky::GlExtension::ExtTextureSrgb] = c.srgbTextures;
        EXPECT_EQ(colorMapFormat(c.requested), c.resolved) << std::hex << c.requested;
    }
}

TEST(ColorMapFill, SamplesTheGreyAxisAndTheCube) {
    const Ky::ReferenceDriverPose pose;
    ColorMapSettings settings;
    settings.target = GL_TEXTURE_1D;
    settings.size = 5;
    // Five texels of four floats each, in the order red, green, blue, alpha.
    float line[5 * 4];
    fillColorMap(line, settings, false, ColorMapHandling::plain, nullptr);
    // Both ends are sampled, so five texels lie 1 / (5 - 1) = 0.25 apart and run from 0 to 1.
    // Alpha is 1 throughout.
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(line[4 * i], float(i) * 0.25f);
        EXPECT_FLOAT_EQ(line[4 * i + 3], 1.0f);
    }
    settings.size = 1;
    fillColorMap(line, settings, true, ColorMapHandling::plain, nullptr);
    EXPECT_EQ(line[0], 0.0f) << "a single sample lies at 0";

    settings.target = GL_TEXTURE_3D;
    settings.size = 2;
    // Two samples along each of three axes make 8 texels.
    float cube[8 * 4];
    fillColorMap(cube, settings, false, ColorMapHandling::plain, nullptr);
    // Texel (i, j, k) = (1, 0, 1): red fastest, then green, then blue.
    const float* texel = cube + 4 * (1 + 0 * 2 + 1 * 4);
    // The texel is number 1 + 0 + 4 = 5 and starts at float 20. With red and blue at 1 and green
    // at 0, it would show green being swapped with either of them.
    EXPECT_EQ(texel[0], 1.0f);
    EXPECT_EQ(texel[1], 0.0f);
    EXPECT_EQ(texel[2], 1.0f);
}

TEST(PixmapTextureNode, StartsAsDescribed) {
    // Needed before the node is made, as for the file textures above.
    const Ky::ReferenceDriverPose pose;
    PixmapTextureNode node;
    EXPECT_EQ(node.width(), 256);
    EXPECT_EQ(node.height(), 256);
    EXPECT_EQ(static_cast<EnumProp&>(*node.staticProp(PixmapTextureNodeSlots::format)).value(),
              GL_SRGB);
    // 17 formats to choose from, not counting the entry that ends the list.
    EXPECT_EQ(choiceCount(static_cast<EnumProp&>(*node.staticProp(0)).domain()), 17u);
    EXPECT_STREQ(node.typeKey(), "pixmap");
}

} // namespace

} // namespace texture_nodes_test
