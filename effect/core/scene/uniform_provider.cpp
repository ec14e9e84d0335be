/*
 * Turns the integer code recorded for a program's uniform into a call of one virtual operation.
 * applyUniforms makes the program current, walks its slot table and hands each code and location
 * to setUniform, which picks the operation by range: a direct index for plain codes, a subtraction
 * for auxiliary maps, a division for per-light codes. The tables hold pointers to virtual members,
 * so a call through them reaches a derived class's override. Their order has to follow the codes
 * in the header.
 */
#include "effect/core/scene/uniform_provider.h"

#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_cache.h"

#include <iterator>

namespace Kyed::Effect::ShaderBank {

namespace {

using PlainSetter = void (UniformProvider::*)(std::uint32_t);
using LightSetter = void (UniformProvider::*)(std::uint32_t, std::uint32_t);

// The operation of each plain code, indexed by code.
constexpr PlainSetter plainSetters[plainUniformCount] = {
    &UniformProvider::frontColor,
    &UniformProvider::backColor,
    &UniformProvider::frontSpecular,
    &UniformProvider::backSpecular,
    &UniformProvider::frontShininess,
    &UniformProvider::backShininess,
    &UniformProvider::emission,
    &UniformProvider::ambientColor,
    &UniformProvider::texture,
    &UniformProvider::normalMap,
    &UniformProvider::tangentMap,
    &UniformProvider::bumpMap,
    &UniformProvider::bumpPxDelta,
    &UniformProvider::bumpScale,
    &UniformProvider::ambientMap,
    &UniformProvider::ambientMapScale,
    &UniformProvider::allLightMap,
    &UniformProvider::reflectionSphere,
    &UniformProvider::reflectionCube,
    &UniformProvider::reflectivity,
    &UniformProvider::reflectionTint,
    &UniformProvider::refractionCube,
    &UniformProvider::refractivity,
    &UniformProvider::refractionRatio,
    &UniformProvider::refractionTint,
    &UniformProvider::alphaTest,
    &UniformProvider::boneMatrices,
    &UniformProvider::fogColor,
    &UniformProvider::fogDensity,
    &UniformProvider::fogOffset,
    &UniformProvider::normalScale,
    &UniformProvider::mirror,
    &UniformProvider::frontColormap,
    &UniformProvider::frontColormapScale,
    &UniformProvider::backColormap,
    &UniformProvider::backColormapScale,
    &UniformProvider::modelview,
    &UniformProvider::projection,
    &UniformProvider::modelviewProjection,
    &UniformProvider::normalMatrix,
    &UniformProvider::viewMatrix,
    &UniformProvider::inverseView,
    &UniformProvider::modelMatrix,
};

// The per-light operations by base code, in ascending order of base; each base covers eight
// lights.
struct LightEntry {
    // Subtracted from a code of the group, this gives the light index, 0 to 7.
    std::uint32_t base;
    LightSetter setter;
};

// Position in this table is the lookup key: setUniform divides instead of searching, so entry i
// must have base 51 + 8 * i. A swapped pair would still compile, but codes would then reach the
// wrong operation with a wrong light index.
constexpr LightEntry lightSetters[] = {
    {LightUniformBase::ProjectorImage, &UniformProvider::lightProjectorImage},
    {LightUniformBase::Map, &UniformProvider::lightMap},
    {LightUniformBase::MinVariance, &UniformProvider::lightMinVariance},
    {LightUniformBase::MinPMax, &UniformProvider::lightMinPMax},
    {LightUniformBase::VarianceMap, &UniformProvider::lightVarianceMap},
    {LightUniformBase::DepthInterval, &UniformProvider::lightDepthInterval},
    {LightUniformBase::DepthMap, &UniformProvider::lightDepthMap},
    {LightUniformBase::ShadowPre, &UniformProvider::lightShadowPre},
    {LightUniformBase::SpotExponent, &UniformProvider::lightSpotExponent},
    {LightUniformBase::SpotCosCutoff, &UniformProvider::lightSpotCosCutoff},
    {LightUniformBase::SpotDirection, &UniformProvider::lightSpotDirection},
    {LightUniformBase::Distance, &UniformProvider::lightDistance},
    {LightUniformBase::LinearAttenuation, &UniformProvider::lightLinearAttenuation},
    {LightUniformBase::QuadraticAttenuation, &UniformProvider::lightQuadraticAttenuation},
    {LightUniformBase::Energy, &UniformProvider::lightEnergy},
    {LightUniformBase::Color, &UniformProvider::lightColor},
    {LightUniformBase::Position, &UniformProvider::lightPosition},
};

constexpr std::uint32_t lightsPerSuffix = 8;

// 17 entries times 8 lights is 136, the same as 187 - 51, so the division in setUniform cannot
// index past the table. The check covers the number of entries, not their order.
static_assert(std::size(lightSetters) * lightsPerSuffix == firstUnknownUniform - firstLightUniform,
              "the per-light suffixes cover codes 51 to 186");

// Makes a program current for its lifetime and the one current before it current again at its
// end, however the scope is left.
class CurrentProgramScope {
public:
    // previous_ is read from the cache in the initialiser, before the body replaces the current
    // program.
    explicit CurrentProgramScope(std::uint32_t program) : previous_(glStateCache.program) {
        glStateCache.useProgram(program);
    }
    ~CurrentProgramScope() { glStateCache.useProgram(previous_); }
    // A copy would put the previous program back a second time, possibly after another one had
    // been made current.
    CurrentProgramScope(const CurrentProgramScope&) = delete;
    CurrentProgramScope& operator=(const CurrentProgramScope&) = delete;

private:
    std::uint32_t previous_;
};

} // namespace

// Defined here as the class's first non-inline virtual function: under the Itanium C++ ABI the
// vtable is emitted where that function is defined.
UniformProvider::~UniformProvider() = default;

void UniformProvider::applyUniforms(const std::shared_ptr<Ky::Program>& program) {
    // Returns before the scope object is made, so the current program is not touched in these
    // cases.
    if (!program || program->id() == 0)
        return;
    // glUniform calls write to the current program, so this object has to live through the loop;
    // an unnamed temporary would end at once and restore the old program too early.
    const CurrentProgramScope current(program->id());
    for (const Ky::Program::Slot& slot : program->uniformSlots())
        setUniform(std::uint32_t(slot.key), std::uint32_t(slot.location));
}

// The tests run upwards, so a branch can rely on the earlier ones having ruled out smaller codes,
// and its subtraction cannot wrap below zero. Code 9, for example, is below 43 and calls
// normalMap.
void UniformProvider::setUniform(std::uint32_t code, std::uint32_t location) {
    if (code < plainUniformCount) {
        (this->*plainSetters[code])(location);
    } else if (code < firstLightUniform) {
        // Code 46, for example, asks for map index 3.
        auxMap(location, code - firstAuxMapUniform);
    } else if (code < firstUnknownUniform) {
        // Integer division finds the group and the entry's base gives the light. Code 110: (110 -
        // 51) / 8 = 7, the ShadowPre entry with base 107, so lightShadowPre gets light 3. The last
        // code, 186, gives entry 16, Position, and light 7.
        const LightEntry& entry = lightSetters[(code - firstLightUniform) / lightsPerSuffix];
        (this->*entry.setter)(location, code - entry.base);
    } else {
        unknownUniform(code, location);
    }
}

// Ignoring the code rather than throwing lets the loop in applyUniforms go on to the remaining
// slots.
void UniformProvider::unknownUniform(std::uint32_t, std::uint32_t) {}

// An empty body sends nothing to GL, so a uniform whose operation is not overridden keeps the
// value the program object already holds, perhaps one from an earlier draw.
void UniformProvider::frontColor(std::uint32_t) {}
void UniformProvider::backColor(std::uint32_t) {}
void UniformProvider::frontSpecular(std::uint32_t) {}
void UniformProvider::backSpecular(std::uint32_t) {}
void UniformProvider::frontShininess(std::uint32_t) {}
void UniformProvider::backShininess(std::uint32_t) {}
void UniformProvider::emission(std::uint32_t) {}
void UniformProvider::ambientColor(std::uint32_t) {}
void UniformProvider::texture(std::uint32_t) {}
void UniformProvider::normalMap(std::uint32_t) {}
void UniformProvider::tangentMap(std::uint32_t) {}
void UniformProvider::bumpMap(std::uint32_t) {}
void UniformProvider::bumpPxDelta(std::uint32_t) {}
void UniformProvider::bumpScale(std::uint32_t) {}
void UniformProvider::ambientMap(std::uint32_t) {}
void UniformProvider::ambientMapScale(std::uint32_t) {}
void UniformProvider::allLightMap(std::uint32_t) {}
void UniformProvider::reflectionSphere(std::uint32_t) {}
void UniformProvider::reflectionCube(std::uint32_t) {}
void UniformProvider::reflectivity(std::uint32_t) {}
void UniformProvider::reflectionTint(std::uint32_t) {}
void UniformProvider::refractionCube(std::uint32_t) {}
void UniformProvider::refractivity(std::uint32_t) {}
void UniformProvider::refractionRatio(std::uint32_t) {}
void UniformProvider::refractionTint(std::uint32_t) {}
void UniformProvider::alphaTest(std::uint32_t) {}
void UniformProvider::boneMatrices(std::uint32_t) {}
void UniformProvider::fogColor(std::uint32_t) {}
void UniformProvider::fogDensity(std::uint32_t) {}
void UniformProvider::fogOffset(std::uint32_t) {}
void UniformProvider::normalScale(std::uint32_t) {}
void UniformProvider::mirror(std::uint32_t) {}
void UniformProvider::frontColormap(std::uint32_t) {}
void UniformProvider::frontColormapScale(std::uint32_t) {}
void UniformProvider::backColormap(std::uint32_t) {}
void UniformProvider::backColormapScale(std::uint32_t) {}
void UniformProvider::modelview(std::uint32_t) {}
void UniformProvider::projection(std::uint32_t) {}
void UniformProvider::modelviewProjection(std::uint32_t) {}
void UniformProvider::normalMatrix(std::uint32_t) {}
void UniformProvider::viewMatrix(std::uint32_t) {}
void UniformProvider::inverseView(std::uint32_t) {}
void UniformProvider::modelMatrix(std::uint32_t) {}

void UniformProvider::auxMap(std::uint32_t, std::uint32_t) {}

// The table above, not the order of these definitions, ties a code to its operation.
void UniformProvider::lightPosition(std::uint32_t, std::uint32_t) {}
void UniformProvider::lightColor(std::uint32_t, std::uint32_t) {}
void UniformProvider::lightEnergy(std::uint32_t, std::uint32_t) {}
void UniformProvider::lightLinearAttenuation(std::uint32_t, std::uint32_t) {}
void UniformProvider::lightQuadraticAttenuation(std::uint32_t, std::uint32_t) {}
void UniformProvider::lightDistance(std::uint32_t, std::uint32_t) {}
void UniformProvider::lightSpotDirection(std::uint32_t, std::uint32_t) {}
void UniformProvider::lightSpotCosCutoff(std::uint32_t, std::uint32_t) {}
void UniformProvider::lightSpotExponent(std::uint32_t, std::uint32_t) {}
void UniformProvider::lightShadowPre(std::uint32_t, std::uint32_t) {}
void UniformProvider::lightDepthMap(std::uint32_t, std::uint32_t) {}
void UniformProvider::lightDepthInterval(std::uint32_t, std::uint32_t) {}
void UniformProvider::lightVarianceMap(std::uint32_t, std::uint32_t) {}
void UniformProvider::lightMinVariance(std::uint32_t, std::uint32_t) {}
void UniformProvider::lightMinPMax(std::uint32_t, std::uint32_t) {}
void UniformProvider::lightMap(std::uint32_t, std::uint32_t) {}
void UniformProvider::lightProjectorImage(std::uint32_t, std::uint32_t) {}

} // namespace Kyed::Effect::ShaderBank
