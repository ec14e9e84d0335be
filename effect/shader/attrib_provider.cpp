#include "effect/shader/attrib_provider.h"

#include "effect/shader/bank_codes.h"
#include "gfx/shaders/program.h"

#include <algorithm>

namespace Kyed::Effect::ShaderBank {

namespace {

using PlainSetter = std::uint32_t (AttribProvider::*)(std::uint32_t);

// The operation of each plain code, indexed by code (which differs from the declaration order at
// codes 2 to 4).
constexpr PlainSetter attributeSetters[plainAttribCount] = {
    &AttribProvider::vertex,       &AttribProvider::normal,        &AttribProvider::texCoord,
    &AttribProvider::normalCoord,  &AttribProvider::tangent,       &AttribProvider::tangentCoord,
    &AttribProvider::bumpCoord,    &AttribProvider::boneIndices,   &AttribProvider::boneWeights,
    &AttribProvider::ambientCoord, &AttribProvider::allLightCoord, &AttribProvider::perVertexMatrix,
};

} // namespace

AttribProvider::~AttribProvider() = default;

void AttribProvider::bindAttributes(const std::shared_ptr<Ky::Program>& program) {
    if (!program)
        return;
    for (const Binding& binding : program->attribSlots())
        setAttribute(std::uint32_t(binding.key), std::uint32_t(binding.location));
}

std::uint32_t AttribProvider::setAttribute(std::uint32_t code, std::uint32_t location) {
    if (code < plainAttribCount)
        return (this->*attributeSetters[code])(location);
    if (code < firstLightMapCoordAttrib)
        return auxMapCoord(location, code - firstAuxMapCoordAttrib);
    if (code < firstUnknownAttrib)
        return lightMapCoord(location, code - firstLightMapCoordAttrib);
    return unknownAttribute(code, location);
}

std::uint32_t AttribProvider::unknownAttribute(std::uint32_t, std::uint32_t) {
    return 0;
}

std::uint32_t AttribProvider::vertex(std::uint32_t) {
    return 0;
}
std::uint32_t AttribProvider::normal(std::uint32_t) {
    return 0;
}
std::uint32_t AttribProvider::tangent(std::uint32_t) {
    return 0;
}
std::uint32_t AttribProvider::texCoord(std::uint32_t) {
    return 0;
}
std::uint32_t AttribProvider::normalCoord(std::uint32_t) {
    return 0;
}
std::uint32_t AttribProvider::tangentCoord(std::uint32_t) {
    return 0;
}
std::uint32_t AttribProvider::bumpCoord(std::uint32_t) {
    return 0;
}
std::uint32_t AttribProvider::boneIndices(std::uint32_t) {
    return 0;
}
std::uint32_t AttribProvider::boneWeights(std::uint32_t) {
    return 0;
}
std::uint32_t AttribProvider::ambientCoord(std::uint32_t) {
    return 0;
}
std::uint32_t AttribProvider::allLightCoord(std::uint32_t) {
    return 0;
}
std::uint32_t AttribProvider::perVertexMatrix(std::uint32_t) {
    return 0;
}
std::uint32_t AttribProvider::auxMapCoord(std::uint32_t, std::uint32_t) {
    return 0;
}
std::uint32_t AttribProvider::lightMapCoord(std::uint32_t, std::uint32_t) {
    return 0;
}

std::uint32_t MaxAttribProvider::setAttribute(std::uint32_t code, std::uint32_t location) {
    const std::uint32_t count = AttribProvider::setAttribute(code, location);
    if (count > 0)
        maxLocation = std::max(maxLocation, std::int32_t(location + count - 1));
    return count;
}

} // namespace Kyed::Effect::ShaderBank
