// The GL side of the metaball field: building a surface into mapped buffers and drawing it.

#include "effect/nodes/generators/metaball_field.h"

#include "effect/nodes/generators/metaballs_attrib_provider.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/hw_buffer.h"
#include "gfx/state/gl_state_cache.h"

#include <algorithm>

namespace Kyed::Effect::MetaBalls {

namespace {

constexpr std::uint64_t vertexBytes = 24;
constexpr std::uint64_t indexBytes = 4;

// A buffer of the largest surface of its grid is made up to this size.
constexpr std::uint64_t wholeGridBufferBytes = std::uint64_t(16) << 20;

void ensureBuffer(std::shared_ptr<Ky::HwBuffer>& buffer, std::uint32_t target) {
    if (!buffer || buffer->id() == 0)
        buffer = Ky::HwBuffer::create(target);
}

// The size to give a buffer that must hold `needed` bytes of a surface that may take up to `most`:
// all of it when that is small enough, so that a surface that changes as it plays never makes its
// storage again; else twice what is needed, within `most`.
std::uint64_t grownSize(std::uint64_t needed, std::uint64_t most) {
    if (most <= wholeGridBufferBytes)
        return std::max(needed, most);
    return std::max(needed, std::min(2 * needed, most));
}

} // namespace

SurfaceCounts Field::largestSurface() const {
    // A vertex lies on one of the three edges that lead up from a grid point; a cube makes at most
    // five triangles.
    const auto points = std::uint64_t(nx_) * std::uint64_t(ny_) * std::uint64_t(nz_);
    const auto cubes = std::uint64_t(nx_ - 1) * std::uint64_t(ny_ - 1) * std::uint64_t(nz_ - 1);
    return {3 * points, 15 * cubes};
}

bool Field::buildSurface(Surface& surface, bool negative, float iso) {
    if (!hasCells())
        return true;
    ++surfaceBuilds_;
    surface.indexCount = 0;
    const SurfaceCounts counts = countSurface(negative, iso);
    if (counts.vertices == 0 || counts.indices == 0)
        return true;

    ensureBuffer(surface.vertexBuffer, GL_ARRAY_BUFFER);
    ensureBuffer(surface.indexBuffer, GL_ELEMENT_ARRAY_BUFFER);
    if (!surface.vertexBuffer || !surface.indexBuffer)
        return false;
    // The buffers only grow, and at once to the largest surface of the grid when that is small,
    // so an animation reallocates nothing after its first surface.
    const std::uint64_t vertexSize = counts.vertices * vertexBytes;
    const std::uint64_t indexSize = counts.indices * indexBytes;
    if (surface.vertexBuffer->size() < vertexSize || surface.indexBuffer->size() < indexSize) {
        const SurfaceCounts most = largestSurface();
        surface.vertexBuffer->setData(0, nullptr, GL_STREAM_DRAW);
        surface.indexBuffer->setData(0, nullptr, GL_STREAM_DRAW);
        surface.vertexBuffer->setData(grownSize(vertexSize, most.vertices * vertexBytes), nullptr,
                                      GL_STREAM_DRAW);
        surface.indexBuffer->setData(grownSize(indexSize, most.indices * indexBytes), nullptr,
                                     GL_STREAM_DRAW);
    }

    const std::uint32_t access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT;
    const Ky::BufferMapping vertices(surface.vertexBuffer, 0, access);
    const Ky::BufferMapping indices(surface.indexBuffer, 0, access);
    // A buffer that cannot be mapped holds nothing defined: the surface stays at 0 indices.
    if (vertices.data() == nullptr || indices.data() == nullptr)
        return false;
    fillSurface(negative, iso, static_cast<float*>(vertices.data()),
                static_cast<std::uint32_t*>(indices.data()));
    surface.indexCount = std::uint32_t(counts.indices);
    return true;
}

void Field::drawPositive(const std::shared_ptr<Ky::Program>& program) {
    drawSurface(positive_, positiveStale, false, positiveThreshold_, program);
}

void Field::drawNegative(const std::shared_ptr<Ky::Program>& program) {
    drawSurface(negative_, negativeStale, true, negativeThreshold_, program);
}

void Field::drawSurface(Surface& surface, std::uint8_t staleBit, bool negative, float iso,
                        const std::shared_ptr<Ky::Program>& program) {
    if (balls_.empty())
        return;
    // A stale surface is built below, sampling the field on its way when the samples are stale
    // (a change that makes them stale makes both surfaces stale).
    if (!hasCells())
        allocateCells();
    // A build that could not write its buffers leaves the surface stale, to be tried again.
    if ((dirty_ & staleBit) != 0 || !surface.vertexBuffer || !surface.indexBuffer) {
        if (buildSurface(surface, negative, iso))
            dirty_ = std::uint8_t(dirty_ & ~staleBit);
    }
    if (surface.indexCount == 0 || !surface.vertexBuffer || !surface.indexBuffer)
        return;

    const std::uint32_t previousArray = glStateCache.bufferBinding(GL_ARRAY_BUFFER);
    const std::uint32_t previousElements = glStateCache.bufferBinding(GL_ELEMENT_ARRAY_BUFFER);
    glStateCache.bindBuffer(surface.vertexBuffer);
    glStateCache.bindBuffer(surface.indexBuffer);
    MetaBallsAttribProvider attributes;
    attributes.bindAttributes(program);
    glDrawElements(GL_TRIANGLES, GLsizei(surface.indexCount), GL_UNSIGNED_INT, nullptr);
    if (attributes.maxLocation >= 0)
        glStateCache.disableVertexAttribArrays(0, std::uint32_t(attributes.maxLocation));
    glStateCache.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, previousElements);
    glStateCache.bindBuffer(GL_ARRAY_BUFFER, previousArray);
}

} // namespace Kyed::Effect::MetaBalls
