#include "effect/kym/nodes/kym_material_modifier_nodes.h"

#include "effect/core/graph/node_registration.h"

#include <cmath>

namespace Kyed::Effect {

namespace KymMaterialFields {

void Shininess::write(Kym::Material& m, const Prop& p) {
    const float value = p.value();
    // The bounds keep a finite value within 0 to 128; the low 8 bits of its whole part.
    const auto whole = std::isfinite(value) ? static_cast<std::int64_t>(value) : 0;
    m.setHardness(static_cast<std::uint8_t>(whole & 0xff));
}

} // namespace KymMaterialFields

namespace {

// Each class under its key, listed in the empty category after it.
template <class... T> void registerListed(NodeRegistry& registry) {
    ((registerNodeClass<T>(registry), listInEmptyCategory<T>(registry)), ...);
}

} // namespace

void registerKymMaterialModifierNodes(NodeRegistry& registry) {
    registerListed<KymSetAmbientNode, KymSetDiffuseNode, KymSetSpecularNode, KymSetEmissionNode,
                   KymSetShininessNode, KymSetShaderNode, KymSetAlphaTestNode,
                   KymSetBumpScaleNode, KymSetReflectionCubeMapNode,
                   KymSetReflectionSphereMapNode, KymSetReflectivityNode,
                   KymSetRefractionCubeMapNode, KymSetRefractivityNode,
                   KymSetRefractionRatioNode>(registry);
}

} // namespace Kyed::Effect
