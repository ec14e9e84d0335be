/*
 * Turns the options' feature bits into define lines, choosing between features that exclude each
 * other. A feature reaches the stream through writeFeature, either because its flag is set,
 * because it is the first one set in a ranked group, or, for diffuse, as a default. The order of
 * the calls is the order of the lines, and the light defines come last.
 */
#include "effect/shader/prologue.h"

#include "effect/shader/light_lists.h"

#include <cstdint>
#include <initializer_list>

namespace Kyed::Effect::ShaderBank {

namespace {

// The define line of each feature bit, by bit number.
const char* const featureDefines[] = {
    "#define SB_LOCAL_VIEWER",
    "#define SB_TWO_SIDED",
    "#define SB_DIFFUSE",
    "#define SB_SPECULAR",
    "#define SB_EMISSION",
    "#define SB_AMBIENT_MAP",
    "#define SB_ALL_LIGHT_MAP",
    "#define SB_NORMAL_MAP",
    "#define SB_TANGENT_MAP",
    "#define SB_BUMP_MAP",
    "#define SB_PARALLAX",
    "#define SB_REFLECTION_SPHERE",
    "#define SB_REFLECTION_CUBE",
    "#define SB_REFRACTION_CUBE",
    "#define SB_FAKE_FRESNEL",
    "#define SB_HDR",
    "#define SB_ALPHA_TEST",
    "#define SB_TEXTURE 2",
    "#define SB_NORMALIZE",
    "#define SB_PER_VERTEX_MATRIX",
    "#define SB_FOG",
    "#define SB_VERTEX_SHADOW_DIVIDE",
    "#define SB_ATTENUATION",
    "#define SB_REFLECTION_PLANE",
    "#define SB_SCALE_NORMALS",
};

// Finds the line by the position of the mask's highest bit: 0x80 shifts down to 1 after seven
// steps and gives the NORMAL_MAP line. The mask must not be zero, or the loop would not find its
// end, and the bit must be below 25, the length of the table.
void writeFeature(std::ostream& out, std::uint32_t mask) {
    std::uint32_t bit = 0;
    while ((mask >> bit) != 1)
        ++bit;
    out << featureDefines[bit] << '\n';
}

// The lines of the features of masks that the options set, in the order given.
void writeSet(std::ostream& out, const Options& options,
              std::initializer_list<std::uint32_t> masks) {
    for (const std::uint32_t mask : masks) {
        if (options.hasFlag(mask))
            writeFeature(out, mask);
    }
}

// The line of the first of masks that the options set, if any.
void writeFirstSet(std::ostream& out, const Options& options,
                   std::initializer_list<std::uint32_t> masks) {
    for (const std::uint32_t mask : masks) {
        if (options.hasFlag(mask)) {
            writeFeature(out, mask);
            return;
        }
    }
}

bool isLitModel(std::int32_t model) {
    return model >= Gouraud && model <= ColorMap;
}

void writeLitFeatures(std::ostream& out, const Options& options) {
    writeFirstSet(out, options, {Options::Normalize, Options::ScaleNormals});
    writeSet(out, options, {Options::TwoSided, Options::Emission, Options::LocalViewer});
    constexpr std::uint32_t surroundings = Options::ReflectionSphere | Options::ReflectionCube |
                                           Options::RefractionCube | Options::ReflectionPlane;
    // FakeFresnel is looked at only in here, so set alone it writes nothing. At most one
    // reflection is written, but a refraction may join it.
    if (options.hasFlag(surroundings)) {
        writeFirstSet(
            out, options,
            {Options::ReflectionCube, Options::ReflectionSphere, Options::ReflectionPlane});
        writeSet(out, options, {Options::RefractionCube, Options::FakeFresnel});
    }
    writeSet(out, options, {Options::Hdr});
    if (options.hasFlag(Options::Texture))
        writeSet(out, options, {Options::Texture, Options::Parallax});
    writeSet(out, options,
             {Options::AmbientMap, Options::AllLightMap, Options::Fog, Options::VertexShadowDivide,
              Options::Attenuation});

    const bool specularAlone =
        options.hasFlag(Options::Specular) && !options.hasFlag(Options::Diffuse);
    // Called directly because the flag may be unset: with neither Diffuse nor Specular, diffuse is
    // still written; with Specular alone, only the specular line is.
    if (!specularAlone)
        writeFeature(out, Options::Diffuse);
    writeSet(out, options, {Options::Specular});
    writeFirstSet(out, options, {Options::TangentMap, Options::NormalMap, Options::BumpMap});
}

} // namespace

void writePrologue(std::ostream& out, const Options& options, const LightSetup& lights) {
    // The cast makes the count print as a number even when it is held in a character-sized type.
    if (options.bones != 0)
        out << "#define SB_BONES " << static_cast<unsigned>(options.bones) << '\n';
    writeSet(out, options, {Options::AlphaTest, Options::PerVertexMatrix});
    if (!isLitModel(options.model)) {
        // The light setup leaves no trace in the text of these models.
        writeSet(out, options, {Options::Texture});
        return;
    }
    writeLitFeatures(out, options);
    writeLightDefines(out, options, lights);
}

} // namespace Kyed::Effect::ShaderBank
