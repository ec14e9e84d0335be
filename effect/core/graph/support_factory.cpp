/*
 * Builds the requirement texts and the exception carrying them, outside the calling templates.
 */
#include "effect/core/graph/support_factory.h"

namespace Kyed::Effect::Support {

std::string glVersionText(std::uint32_t major, std::uint32_t minor, std::uint32_t release) {
    // A zero release is still printed: 2, 1, 0 ends in 2.1.0.
    return "OpenGL version >= " + std::to_string(major) + "." + std::to_string(minor) + "." +
           std::to_string(release);
}

std::string glExtensionText(unsigned feature) {
    return glExtensionName(feature);
}

std::string glVertexTextureImageUnitsText(unsigned count) {
    return "Max. vertex texture image units >= " + std::to_string(count);
}

void throwMissingFeatures(const std::string& text) {
    // An unmet And lists its met parts here too.
    throw std::runtime_error("Missing required features: " + text);
}

} // namespace Kyed::Effect::Support
