// The savers of gfx/state/gl_state_savers.h that are not templates.

#include "gfx/state/gl_state_savers.h"

// One copy of the word saves all the flags, as the cache keeps a bit for each capability.
EnableBitsGuard::EnableBitsGuard() : saved_(glStateCache.capabilities) {}

// Goes through setEnabled bit by bit instead of writing the word back, so that GL follows the
// record. A saved value of binary 101 enables capabilities 0 and 2 and disables 1.
EnableBitsGuard::~EnableBitsGuard() {
    for (unsigned bit = 0; bit < GlStateCache::capabilityCount; ++bit)
        glStateCache.setEnabled(GlStateCache::Capability(bit), (saved_ >> bit) & 1u);
}

// Entries from unitCount() upwards keep their initial false and are not looked at again.
TexCoordArraysGuard::TexCoordArraysGuard() {
    for (unsigned unit = 0; unit < GlStateSaverDetail::unitCount(); ++unit)
        saved_[unit] = glStateCache.isUnitFlagSet(unit, GlStateCache::UnitFlag::TexCoordArray);
}

TexCoordArraysGuard::~TexCoordArraysGuard() {
    // Read before the loop, because restoring a unit's array can change which unit is
    // client-active.
    const std::uint32_t clientActive = glStateCache.clientActiveTexture;
    for (unsigned unit = 0; unit < GlStateSaverDetail::unitCount(); ++unit)
        glStateCache.setTexCoordArrayEnabledAtUnit(unit, saved_[unit]);
    glStateCache.setClientActiveTexture(clientActive);
}

VertexAttribDivisorsGuard::VertexAttribDivisorsGuard() {
    // The same bound as in the destructor, so that exactly the saved entries are restored.
    const unsigned count =
        std::min(Ky::glLimits().vertexAttribCount, GlStateCache::vertexAttribCapacity);
    for (unsigned index = 0; index < count; ++index)
        saved_[index] = glStateCache.vertexAttribDivisor(index);
}

VertexAttribDivisorsGuard::~VertexAttribDivisorsGuard() {
    const unsigned count =
        std::min(Ky::glLimits().vertexAttribCount, GlStateCache::vertexAttribCapacity);
    for (unsigned index = 0; index < count; ++index)
        glStateCache.setVertexAttribDivisor(index, saved_[index]);
}

ActiveTextureBindingGuard::ActiveTextureBindingGuard(std::uint32_t target)
    : target_(target), saved_(glStateCache.textureBinding(target)) {}

// The old name is saved in the initialiser list, before the body replaces it.
ActiveTextureBindingGuard::ActiveTextureBindingGuard(std::uint32_t target, std::uint32_t name)
    : target_(target), saved_(glStateCache.textureBinding(target)) {
    glStateCache.bindTexture(target, name);
}

// Savers nested in scopes end in reverse order, so the outermost one has the last word and brings
// back the oldest binding.
ActiveTextureBindingGuard::~ActiveTextureBindingGuard() {
    glStateCache.bindTexture(target_, saved_);
}

// With buffer 4 bound and 7 passed, saved_ is 4 and 7 stays bound until the destructor binds 4
// again.
BufferBindingGuard::BufferBindingGuard(std::uint32_t target, std::uint32_t name)
    : target_(target), saved_(glStateCache.bufferBinding(target)) {
    glStateCache.bindBuffer(target, name);
}

BufferBindingGuard::~BufferBindingGuard() {
    glStateCache.bindBuffer(target_, saved_);
}

// Both names are copied before either bind, since binding for drawing would already have replaced
// the read binding.
FramebufferBindingGuard::FramebufferBindingGuard(std::uint32_t draw, std::uint32_t read)
    : draw_(glStateCache.drawFramebuffer), read_(glStateCache.readFramebuffer) {
    glStateCache.bindFramebuffer(draw);
    glStateCache.bindReadFramebuffer(read);
}

FramebufferBindingGuard::~FramebufferBindingGuard() {
    glStateCache.bindFramebuffer(draw_);
    glStateCache.bindReadFramebuffer(read_);
}
