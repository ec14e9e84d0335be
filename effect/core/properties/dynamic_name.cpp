/*
 * Fills the first "%1%" of a format with a decimal index; a format without one comes back
 * unchanged.
 */
#include "effect/core/properties/dynamic_name.h"

namespace Kyed::Effect {

std::string nameFromFormat(const char* format, std::size_t i) {
    std::string name = format;
    const std::size_t at = name.find("%1%");
    if (at != std::string::npos)
        name.replace(at, 3, std::to_string(i));
    return name;
}

} // namespace Kyed::Effect
