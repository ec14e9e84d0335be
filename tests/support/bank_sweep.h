#pragma once
// Test support: the sweep over the shader bank's requests that the stage sweep test compiles and
// the sweep benchmark times: every lit model over representative feature sets and light setups
// (each light kind with and without shadows, every depth-blur kind, light maps and specular
// lights), and the shadow models over their own feature sets. Every feature bit appears in at
// least one set.

#include "effect/core/scene/shader_bank_types.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace KyTest {

struct BankSweepRequest {
    std::string name;
    Kyed::Effect::ShaderBank::Options options;
    Kyed::Effect::ShaderBank::LightSetup lights;
};

namespace BankSweepDetail {

using namespace Kyed::Effect::ShaderBank;

struct FlagSet {
    const char* name;
    std::uint32_t flags;
    std::uint8_t bones;
};

inline const FlagSet litFlagSets[] = {
    {"diffuse", Options::Diffuse, 0},
    {"neutral", neutralOptionFlags, 0},
    {"textured",
     Options::Diffuse | Options::Specular | Options::Texture | Options::AlphaTest | Options::Fog |
         Options::Emission | Options::Normalize | Options::TwoSided,
     0},
    {"tangent-cube",
     Options::Specular | Options::Texture | Options::TangentMap | Options::Parallax |
         Options::ReflectionCube | Options::RefractionCube | Options::FakeFresnel | Options::Hdr,
     0},
    {"normal-sphere", Options::Diffuse | Options::NormalMap | Options::ReflectionSphere, 0},
    {"bump-plane-maps",
     Options::Diffuse | Options::Specular | Options::BumpMap | Options::ReflectionPlane |
         Options::AmbientMap | Options::AllLightMap | Options::TwoSided,
     0},
    {"vertex-divide-skinned",
     Options::Diffuse | Options::Specular | Options::VertexShadowDivide | Options::Attenuation |
         Options::PerVertexMatrix | Options::LocalViewer,
     80},
};

inline const FlagSet shadowFlagSets[] = {
    {"plain", 0, 0},
    {"alpha-textured", Options::Texture | Options::AlphaTest, 0},
    {"skinned", Options::PerVertexMatrix | Options::AlphaTest, 2},
};

inline LightDesc light(std::int32_t type, std::uint8_t flags = 0, std::uint8_t blur = 0) {
    LightDesc desc;
    desc.type = type;
    desc.flags = flags;
    desc.depthBlur = blur;
    return desc;
}

struct LightCase {
    const char* name;
    LightSetup lights;
    std::uint8_t lightMapMask;
};

inline LightCase lightCase(const char* name, std::initializer_list<LightDesc> lights,
                           std::uint8_t mask = 0) {
    LightCase result{name, {}, mask};
    std::size_t slot = 0;
    for (const LightDesc& desc : lights)
        result.lights[slot++] = desc;
    return result;
}

// "none" has no light at all; "shadowed" stands for every setup with the shadow models, which
// read no light.
inline std::vector<LightCase> lightSetups() {
    using T = LightDesc;
    constexpr std::uint8_t shadow = T::Shadow;
    constexpr std::uint8_t variance = T::Variance;
    constexpr std::uint8_t projector = T::Projector;
    constexpr std::uint8_t specular = T::SpecularLight;
    return {
        lightCase("none", {}),
        lightCase("plain", {light(T::Directional), light(T::Point), light(T::Spot)}),
        lightCase("shadowed", {light(T::Directional, shadow, 0), light(T::Spot, shadow, 1),
                               light(T::Point, shadow | projector, 2),
                               light(T::Directional, shadow, 3), light(T::Point, shadow)}),
        lightCase("variance", {light(T::Directional, variance), light(T::Spot, variance),
                               light(T::Point, variance), light(T::Point, variance | projector),
                               light(T::Point, projector)}),
        lightCase("mapped",
                  {light(T::Directional), light(T::Point), light(T::Spot),
                   light(T::Directional, shadow, 1), light(T::Spot, shadow, 2), light(T::Spot)},
                  0x1f),
        lightCase("specular",
                  {light(T::Directional, specular), light(T::Spot, specular | shadow, 3),
                   light(T::Point, specular | variance), light(T::Directional, specular | variance),
                   light(T::Spot, specular | variance), light(T::Point, specular),
                   light(T::Directional, shadow, 1), light(T::Spot)}),
    };
}

} // namespace BankSweepDetail

// The sweep's requests, each named by its model, feature set and (lit models) light setup.
inline std::vector<BankSweepRequest> bankSweep() {
    using namespace BankSweepDetail;
    const std::vector<LightCase> setups = lightSetups();
    std::vector<BankSweepRequest> requests;
    for (const std::int32_t model : {Gouraud, Phong, ColorMap}) {
        for (const FlagSet& set : litFlagSets) {
            for (const LightCase& lights : setups) {
                Options options(model, set.flags);
                options.setBones(set.bones);
                options.lightMapMask = lights.lightMapMask;
                requests.push_back(
                    {"model " + std::to_string(model) + " " + set.name + " " + lights.name, options,
                     lights.lights});
            }
        }
    }
    for (const std::int32_t model : {Depth, PerspectiveVariance, OrthographicVariance}) {
        for (const FlagSet& set : shadowFlagSets) {
            Options options(model, set.flags);
            options.setBones(set.bones);
            requests.push_back(
                {"model " + std::to_string(model) + " " + set.name, options, setups[2].lights});
        }
    }
    return requests;
}

} // namespace KyTest
