#pragma once
// The per-draw supplier of the uniforms of a scene-shader bank program. When the bank links a
// program it records an integer code and a location for each of the program's bank uniforms; a
// provider is asked once per recorded uniform through setUniform, which dispatches the code to one
// virtual operation. Every operation of this interface does nothing; drawing code derives from it
// and overrides what it can supply. Providers are short-lived objects on the drawing code's stack;
// main thread only.
//
// Codes: 0-42 the plain uniforms (one operation each, in code order), 43-50 the auxiliary maps
// (index code - 43), 51-186 the per-light values (one operation per suffix, light index
// code - base of the suffix), any other code unknownUniform.

#include <cstdint>
#include <memory>

namespace Ky {
class Program;
}

namespace Kyed::Effect::ShaderBank {

// The first code of each per-light suffix.
namespace LightUniformBase {
constexpr std::uint32_t ProjectorImage = 51;
constexpr std::uint32_t Map = 59;
constexpr std::uint32_t MinVariance = 67;
constexpr std::uint32_t MinPMax = 75;
constexpr std::uint32_t VarianceMap = 83;
constexpr std::uint32_t DepthInterval = 91;
constexpr std::uint32_t DepthMap = 99;
constexpr std::uint32_t ShadowPre = 107;
constexpr std::uint32_t SpotExponent = 115;
constexpr std::uint32_t SpotCosCutoff = 123;
constexpr std::uint32_t SpotDirection = 131;
constexpr std::uint32_t Distance = 139;
constexpr std::uint32_t LinearAttenuation = 147;
constexpr std::uint32_t QuadraticAttenuation = 155;
constexpr std::uint32_t Energy = 163;
constexpr std::uint32_t Color = 171;
constexpr std::uint32_t Position = 179;
} // namespace LightUniformBase

constexpr std::uint32_t plainUniformCount = 43;
constexpr std::uint32_t firstAuxMapUniform = 43;
constexpr std::uint32_t firstLightUniform = 51;
// The first code that the bank does not assign.
constexpr std::uint32_t firstUnknownUniform = 187;

class UniformProvider {
public:
    UniformProvider() = default;
    UniformProvider(const UniformProvider&) = delete;
    UniformProvider& operator=(const UniformProvider&) = delete;
    virtual ~UniformProvider();

    // Sets every uniform of the program's uniform table, in table order, with the program current
    // (made so through glStateCache); afterwards the program that was current before is current
    // again, also when an operation throws (the exception goes on to the caller). A null program
    // or one without a GL name: nothing.
    virtual void applyUniforms(const std::shared_ptr<Ky::Program>& program);
    // Sets the uniform of code at location through the operation of that code.
    virtual void setUniform(std::uint32_t code, std::uint32_t location);
    // Codes 187 and above.
    virtual void unknownUniform(std::uint32_t code, std::uint32_t location);

    // Codes 0 to 42, in code order.
    virtual void frontColor(std::uint32_t location);
    virtual void backColor(std::uint32_t location);
    virtual void frontSpecular(std::uint32_t location);
    virtual void backSpecular(std::uint32_t location);
    virtual void frontShininess(std::uint32_t location);
    virtual void backShininess(std::uint32_t location);
    virtual void emission(std::uint32_t location);
    virtual void ambientColor(std::uint32_t location);
    virtual void texture(std::uint32_t location);
    virtual void normalMap(std::uint32_t location);
    virtual void tangentMap(std::uint32_t location);
    virtual void bumpMap(std::uint32_t location);
    virtual void bumpPxDelta(std::uint32_t location);
    virtual void bumpScale(std::uint32_t location);
    virtual void ambientMap(std::uint32_t location);
    virtual void ambientMapScale(std::uint32_t location);
    virtual void allLightMap(std::uint32_t location);
    virtual void reflectionSphere(std::uint32_t location);
    virtual void reflectionCube(std::uint32_t location);
    virtual void reflectivity(std::uint32_t location);
    virtual void reflectionTint(std::uint32_t location);
    virtual void refractionCube(std::uint32_t location);
    virtual void refractivity(std::uint32_t location);
    virtual void refractionRatio(std::uint32_t location);
    virtual void refractionTint(std::uint32_t location);
    virtual void alphaTest(std::uint32_t location);
    virtual void boneMatrices(std::uint32_t location);
    virtual void fogColor(std::uint32_t location);
    virtual void fogDensity(std::uint32_t location);
    virtual void fogOffset(std::uint32_t location);
    virtual void normalScale(std::uint32_t location);
    virtual void mirror(std::uint32_t location);
    virtual void frontColormap(std::uint32_t location);
    virtual void frontColormapScale(std::uint32_t location);
    virtual void backColormap(std::uint32_t location);
    virtual void backColormapScale(std::uint32_t location);
    virtual void modelview(std::uint32_t location);
    virtual void projection(std::uint32_t location);
    virtual void modelviewProjection(std::uint32_t location);
    virtual void normalMatrix(std::uint32_t location);
    virtual void viewMatrix(std::uint32_t location);
    virtual void inverseView(std::uint32_t location);
    virtual void modelMatrix(std::uint32_t location);

    // Codes 43 to 50; index = code - 43.
    virtual void auxMap(std::uint32_t location, std::uint32_t index);

    // Codes 51 to 186; light = code - the suffix's base.
    virtual void lightPosition(std::uint32_t location, std::uint32_t light);
    virtual void lightColor(std::uint32_t location, std::uint32_t light);
    virtual void lightEnergy(std::uint32_t location, std::uint32_t light);
    virtual void lightLinearAttenuation(std::uint32_t location, std::uint32_t light);
    virtual void lightQuadraticAttenuation(std::uint32_t location, std::uint32_t light);
    virtual void lightDistance(std::uint32_t location, std::uint32_t light);
    virtual void lightSpotDirection(std::uint32_t location, std::uint32_t light);
    virtual void lightSpotCosCutoff(std::uint32_t location, std::uint32_t light);
    virtual void lightSpotExponent(std::uint32_t location, std::uint32_t light);
    virtual void lightShadowPre(std::uint32_t location, std::uint32_t light);
    virtual void lightDepthMap(std::uint32_t location, std::uint32_t light);
    virtual void lightDepthInterval(std::uint32_t location, std::uint32_t light);
    virtual void lightVarianceMap(std::uint32_t location, std::uint32_t light);
    virtual void lightMinVariance(std::uint32_t location, std::uint32_t light);
    virtual void lightMinPMax(std::uint32_t location, std::uint32_t light);
    virtual void lightMap(std::uint32_t location, std::uint32_t light);
    virtual void lightProjectorImage(std::uint32_t location, std::uint32_t light);
};

} // namespace Kyed::Effect::ShaderBank
