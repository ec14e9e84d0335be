#pragma once
// Texture layer names of meshes: a base name that gives the layer's role (colour, ambient, light
// map of a lamp, normal, tangent, bump, auxiliary) followed by sampling suffixes such as ".srgb"
// or ".noclamp".

#include "effect/kym/file/records.h"

#include <string>
#include <unordered_map>

namespace Kyed::Effect::Kym {

// The layer a name stands for; lamps are those read earlier in the scene, by name.
UvLayer uvLayerFromName(const std::string& name,
                        const std::unordered_map<std::string, const Lamp*>& lamps);

} // namespace Kyed::Effect::Kym
