/*
 * Points a program's attribute location at the position or the normal of the field's interleaved
 * vertices. The buffer bound to GL_ARRAY_BUFFER at the time of the call is the one read, so it
 * must be bound first.
 */
#include "effect/nodes/generators/metaballs_attrib_provider.h"

#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"

#include <cstdint>

namespace Kyed::Effect {

namespace {

constexpr int vertexStride = 24;

std::uint32_t pointAt(std::uint32_t location, std::uintptr_t offset) {
    glStateCache.setVertexAttribArrayEnabled(location, true);
    glVertexAttribPointer(location, 3, GL_FLOAT, GL_FALSE, vertexStride,
                          reinterpret_cast<const void*>(offset));
    return 1;
}

} // namespace

std::uint32_t MetaBallsAttribProvider::vertex(std::uint32_t location) {
    return pointAt(location, 0);
}

std::uint32_t MetaBallsAttribProvider::normal(std::uint32_t location) {
    return pointAt(location, 12);
}

} // namespace Kyed::Effect
