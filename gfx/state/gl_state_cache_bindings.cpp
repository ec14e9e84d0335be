// The binding and client-array items of the GL state cache: buffer, frame-buffer and program
// bindings, client arrays, generic vertex-attribute arrays and divisors, and the forgetting of
// deleted objects.

#include "gfx/state/gl_state_cache.h"

#include "gfx/binding/gl_context.h"
#include "gfx/state/gl_state_cache_detail.h"

#include <algorithm>

using namespace GlStateCacheDetail;

// ---- Buffer bindings ----

void GlStateCache::changeBufferBinding(BufferTarget target, std::uint32_t name) {
    // The name is recorded and bound unconditionally, so a caller that wants to avoid a redundant
    // GL call has to compare with the cached name first.
    bufferBindings[unsigned(target)] = name;
    glBindBuffer(bufferTargetEnums[unsigned(target)], name);
}

// Takes the binding from GL into the cache without changing GL; applyTargetBuffer goes the other
// way and sends the cached name whether or not GL already has it.
void GlStateCache::readTargetBuffer(BufferTarget target) {
    bufferBindings[unsigned(target)] =
        std::uint32_t(queryInteger(bufferBindingQueries[unsigned(target)]));
}

void GlStateCache::applyTargetBuffer(BufferTarget target) {
    glBindBuffer(bufferTargetEnums[unsigned(target)], bufferBindings[unsigned(target)]);
}

void GlStateCache::bindBuffer(std::uint32_t target, std::uint32_t name) {
    BufferTarget cached;
    // A GL target that the cache has no slot for is ignored: nothing is bound and no cached name
    // changes.
    if (findBufferTarget(target, cached))
        bindTargetBuffer(cached, name);
}

std::uint32_t GlStateCache::bufferBinding(std::uint32_t target) const {
    BufferTarget cached;
    // Zero stands both for an untracked target and for a tracked one with no buffer bound.
    return findBufferTarget(target, cached) ? bufferBindingOf(cached) : 0;
}

void GlStateCache::readVertexBuffers() {
    readArrayBuffer();
    readElementArrayBuffer();
}

void GlStateCache::applyVertexBuffers() {
    applyArrayBuffer();
    applyElementArrayBuffer();
}

void GlStateCache::readPixelBuffers() {
    readPixelPackBuffer();
    readPixelUnpackBuffer();
}

void GlStateCache::applyPixelBuffers() {
    applyPixelPackBuffer();
    applyPixelUnpackBuffer();
}

// ---- Frame-buffer bindings ----

void GlStateCache::changeFramebuffer(std::uint32_t name) {
    // GL_FRAMEBUFFER_EXT binds the frame buffer for reading as well.
    drawFramebuffer = name;
    readFramebuffer = name;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, name);
    // With sRGB conversion on and a frame buffer that supports it, the flag is switched off and on
    // again after the bind. The pair calls GL directly and ends enabled, so the cached flag stays
    // correct.
    if (isFramebufferSrgbEnabled() && hasSrgbFramebuffer()) {
        glDisable(GL_FRAMEBUFFER_SRGB);
        glEnable(GL_FRAMEBUFFER_SRGB);
    }
}

void GlStateCache::readFramebufferBinding() {
    drawFramebuffer = std::uint32_t(queryInteger(GL_FRAMEBUFFER_BINDING_EXT));
}

void GlStateCache::applyFramebufferBinding() {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, drawFramebuffer);
}

// ---- Client arrays ----

void GlStateCache::changeClientArray(ClientArray array, bool on) {
    // The bit is flipped, not set, so this must be called only when the state really changes. With
    // mask 0001, turning on array 2 gives 0101; a second such call would clear the bit while GL
    // keeps the array enabled.
    clientArrays ^= std::uint8_t(1u << unsigned(array));
    setGlClientStateEnabled(clientArrayEnums[unsigned(array)], on);
}

void GlStateCache::applyClientArrayEnabled(ClientArray array) {
    setGlClientStateEnabled(clientArrayEnums[unsigned(array)], isClientArrayEnabled(array));
}

void GlStateCache::applyClientArrays() {
    for (unsigned array = 0; array < unsigned(ClientArray::Count); ++array)
        applyClientArrayEnabled(ClientArray(array));
}

// ---- Generic vertex-attribute arrays ----

void GlStateCache::changeVertexAttribArray(std::uint32_t index, bool on) {
    // Flips the bit, so as in changeClientArray the caller must know that the cached state differs
    // from the requested one.
    vertexAttribArrays ^= 1u << (index & 31u);
    if (on)
        glEnableVertexAttribArray(index);
    else
        glDisableVertexAttribArray(index);
}

void GlStateCache::disableVertexAttribArrays(std::uint32_t first, std::uint32_t last) {
    // Checking first against the capacity before last is clamped keeps the range non-empty
    // afterwards.
    if (last < first || first >= vertexAttribCapacity)
        return;
    // The clamp also bounds the loop: with last at the largest 32-bit value, index <= last would
    // never become false.
    last = std::min(last, vertexAttribCapacity - 1);
    for (std::uint32_t index = first; index <= last; ++index) {
        if (isVertexAttribArrayEnabled(index))
            glDisableVertexAttribArray(index);
    }
    // Bits first to last; 64-bit so that a range ending at bit 31 never shifts a 32-bit value by
    // 32.
    const std::uint64_t upToLast = (std::uint64_t(2) << last) - 1;
    // For first 2 and last 4, upToLast is 11111 and belowFirst is 00011, which leaves 11100 as the
    // bits to clear.
    const std::uint64_t belowFirst = (std::uint64_t(1) << first) - 1;
    vertexAttribArrays &= ~std::uint32_t(upToLast & ~belowFirst);
}

void GlStateCache::readVertexAttribArrays() {
    // Starting from zero leaves the bits of attributes beyond the queried count clear.
    vertexAttribArrays = 0;
    const unsigned count = std::min(Ky::glLimits().vertexAttribCount, vertexAttribCapacity);
    for (unsigned index = 0; index < count; ++index) {
        GLint enabled = 0;
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        if (enabled == 1)
            vertexAttribArrays |= 1u << index;
    }
}

void GlStateCache::applyVertexAttribArrays() {
    const unsigned count = std::min(Ky::glLimits().vertexAttribCount, vertexAttribCapacity);
    for (unsigned index = 0; index < count; ++index) {
        // Disabled arrays are sent too, because GL may have them enabled when its state has
        // drifted from the cache.
        if (isVertexAttribArrayEnabled(index))
            glEnableVertexAttribArray(index);
        else
            glDisableVertexAttribArray(index);
    }
}

// ---- Vertex-attribute divisors ----

void GlStateCache::setVertexAttribDivisor(std::uint32_t index, std::uint16_t divisor) {
    // The first limit is what GL accepts, the second is the size of the cached array; an index
    // must satisfy both.
    if (index >= Ky::glLimits().vertexAttribCount || index >= vertexAttribCapacity)
        return;
    if (vertexAttribDivisors[index] != divisor) {
        vertexAttribDivisors[index] = divisor;
        glVertexAttribDivisorARB(index, divisor);
    }
}

std::uint16_t GlStateCache::vertexAttribDivisor(std::uint32_t index) const {
    if (index >= Ky::glLimits().vertexAttribCount || index >= vertexAttribCapacity)
        return 0;
    return vertexAttribDivisors[index];
}

void GlStateCache::readVertexAttribDivisors() {
    const unsigned count = std::min(Ky::glLimits().vertexAttribCount, vertexAttribCapacity);
    for (unsigned index = 0; index < count; ++index) {
        GLint divisor = 0;
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_DIVISOR_ARB, &divisor);
        vertexAttribDivisors[index] = std::uint16_t(divisor);
    }
}

void GlStateCache::applyVertexAttribDivisors() {
    const unsigned count = std::min(Ky::glLimits().vertexAttribCount, vertexAttribCapacity);
    for (unsigned index = 0; index < count; ++index)
        glVertexAttribDivisorARB(index, vertexAttribDivisors[index]);
}

// ---- Deleted objects ----

void GlStateCache::forgetTexture(std::uint32_t name) {
    // Zero means nothing is bound, so there is no object to forget.
    if (name == 0)
        return;
    for (auto& targetBindings : textureBindings) {
        for (auto& binding : targetBindings) {
            if (binding == name)
                binding = 0;
        }
    }
}

// GL may hand out a deleted name again. A stale entry would then make the new buffer look bound
// already, so each target holding the name returns to zero. No GL call is made, as deleting a
// buffer already resets its bindings in the current context.
void GlStateCache::forgetBuffer(std::uint32_t name) {
    if (name == 0)
        return;
    for (auto& binding : bufferBindings) {
        if (binding == name)
            binding = 0;
    }
}

void GlStateCache::forgetFramebuffer(std::uint32_t name) {
    if (name == 0)
        return;
    if (drawFramebuffer == name)
        drawFramebuffer = 0;
    if (readFramebuffer == name)
        readFramebuffer = 0;
}

void GlStateCache::forgetProgram(std::uint32_t name) {
    // Unlike a buffer, a deleted program stays in use while it is current, so it is released
    // through useProgram rather than by clearing the cached name alone.
    if (name != 0 && program == name)
        useProgram(0);
}
