#pragma once
// Scope-bound savers of groups of cached GL state. Each copies its values from glStateCache when it
// is made and sets them back through the cache's set operations when it ends, so a restore calls
// GL only for values that really changed; state changed behind the cache is not seen. Restoring
// never throws. Main thread only.
//
// The per-unit savers (capabilities, bindings, texture state, texture-coordinate arrays) cover the
// units below the context's texture unit count (Ky::glLimits). When they end they restore each
// unit whose value differs through the ...AtUnit form and then select again the unit that was
// active (client-active for TexCoordArraysGuard) just before they ended — not the one active when
// they were made.

#include "gfx/binding/gl_context.h"
#include "gfx/state/gl_state_cache.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace GlStateSaverDetail {

inline unsigned unitCount() {
    return std::min(Ky::glLimits().textureUnitCount, GlStateCache::textureUnitCapacity);
}

} // namespace GlStateSaverDetail

// The enable flags of the cached capabilities.
class EnableBitsGuard {
public:
    EnableBitsGuard();
    ~EnableBitsGuard();
    EnableBitsGuard(const EnableBitsGuard&) = delete;
    EnableBitsGuard& operator=(const EnableBitsGuard&) = delete;

private:
    std::uint32_t saved_;
};

// One per-unit capability of every unit.
template <GlStateCache::UnitFlag Capability> class UnitEnabledGuard {
public:
    UnitEnabledGuard() {
        for (unsigned unit = 0; unit < GlStateSaverDetail::unitCount(); ++unit)
            saved_[unit] = glStateCache.isUnitFlagSet(unit, Capability);
    }
    ~UnitEnabledGuard() {
        const std::uint32_t active = glStateCache.activeTexture;
        for (unsigned unit = 0; unit < GlStateSaverDetail::unitCount(); ++unit)
            glStateCache.setUnitEnabledAtUnit(unit, Capability, saved_[unit]);
        glStateCache.setActiveTexture(active);
    }
    UnitEnabledGuard(const UnitEnabledGuard&) = delete;
    UnitEnabledGuard& operator=(const UnitEnabledGuard&) = delete;

private:
    bool saved_[GlStateCache::textureUnitCapacity] = {};
};

using Texture1dEnabledGuard = UnitEnabledGuard<GlStateCache::UnitFlag::Texture1d>;
using Texture2dEnabledGuard = UnitEnabledGuard<GlStateCache::UnitFlag::Texture2d>;
using Texture3dEnabledGuard = UnitEnabledGuard<GlStateCache::UnitFlag::Texture3d>;
using TextureCubeEnabledGuard = UnitEnabledGuard<GlStateCache::UnitFlag::TextureCube>;
using TexGenSEnabledGuard = UnitEnabledGuard<GlStateCache::UnitFlag::TexGenS>;
using TexGenTEnabledGuard = UnitEnabledGuard<GlStateCache::UnitFlag::TexGenT>;
using TexGenQEnabledGuard = UnitEnabledGuard<GlStateCache::UnitFlag::TexGenQ>;
using TexGenREnabledGuard = UnitEnabledGuard<GlStateCache::UnitFlag::TexGenR>;

// The binding of one texture target on every unit.
template <GlStateCache::TextureTarget Target> class TextureBindingsGuard {
public:
    TextureBindingsGuard() {
        for (unsigned unit = 0; unit < GlStateSaverDetail::unitCount(); ++unit)
            saved_[unit] = glStateCache.textureBindingAtUnit(unit, Target);
    }
    ~TextureBindingsGuard() {
        const std::uint32_t active = glStateCache.activeTexture;
        for (unsigned unit = 0; unit < GlStateSaverDetail::unitCount(); ++unit)
            glStateCache.bindTargetTextureAtUnit(unit, Target, saved_[unit]);
        glStateCache.setActiveTexture(active);
    }
    TextureBindingsGuard(const TextureBindingsGuard&) = delete;
    TextureBindingsGuard& operator=(const TextureBindingsGuard&) = delete;

private:
    std::uint32_t saved_[GlStateCache::textureUnitCapacity] = {};
};

using Texture1dBindingsGuard = TextureBindingsGuard<GlStateCache::TextureTarget::Texture1d>;
using Texture2dBindingsGuard = TextureBindingsGuard<GlStateCache::TextureTarget::Texture2d>;
using Texture3dBindingsGuard = TextureBindingsGuard<GlStateCache::TextureTarget::Texture3d>;
using TextureCubeBindingsGuard = TextureBindingsGuard<GlStateCache::TextureTarget::TextureCube>;

// The enable flag of a texture target's capability and the target's binding on every unit; per
// unit the flag is restored before the binding.
template <GlStateCache::UnitFlag Capability, GlStateCache::TextureTarget Target>
class TextureStateGuard {
public:
    TextureStateGuard() {
        for (unsigned unit = 0; unit < GlStateSaverDetail::unitCount(); ++unit) {
            savedEnabled_[unit] = glStateCache.isUnitFlagSet(unit, Capability);
            savedBindings_[unit] = glStateCache.textureBindingAtUnit(unit, Target);
        }
    }
    ~TextureStateGuard() {
        const std::uint32_t active = glStateCache.activeTexture;
        for (unsigned unit = 0; unit < GlStateSaverDetail::unitCount(); ++unit) {
            glStateCache.setUnitEnabledAtUnit(unit, Capability, savedEnabled_[unit]);
            glStateCache.bindTargetTextureAtUnit(unit, Target, savedBindings_[unit]);
        }
        glStateCache.setActiveTexture(active);
    }
    TextureStateGuard(const TextureStateGuard&) = delete;
    TextureStateGuard& operator=(const TextureStateGuard&) = delete;

private:
    bool savedEnabled_[GlStateCache::textureUnitCapacity] = {};
    std::uint32_t savedBindings_[GlStateCache::textureUnitCapacity] = {};
};

using Texture1dStateGuard =
    TextureStateGuard<GlStateCache::UnitFlag::Texture1d, GlStateCache::TextureTarget::Texture1d>;
using Texture2dStateGuard =
    TextureStateGuard<GlStateCache::UnitFlag::Texture2d, GlStateCache::TextureTarget::Texture2d>;
using Texture3dStateGuard =
    TextureStateGuard<GlStateCache::UnitFlag::Texture3d, GlStateCache::TextureTarget::Texture3d>;
using TextureCubeStateGuard = TextureStateGuard<GlStateCache::UnitFlag::TextureCube,
                                                GlStateCache::TextureTarget::TextureCube>;

// The texture-coordinate client array of every unit.
class TexCoordArraysGuard {
public:
    TexCoordArraysGuard();
    ~TexCoordArraysGuard();
    TexCoordArraysGuard(const TexCoordArraysGuard&) = delete;
    TexCoordArraysGuard& operator=(const TexCoordArraysGuard&) = delete;

private:
    bool saved_[GlStateCache::textureUnitCapacity] = {};
};

// The instancing divisors of the attributes below Ky::glLimits().vertexAttribCount.
class VertexAttribDivisorsGuard {
public:
    VertexAttribDivisorsGuard();
    ~VertexAttribDivisorsGuard();
    VertexAttribDivisorsGuard(const VertexAttribDivisorsGuard&) = delete;
    VertexAttribDivisorsGuard& operator=(const VertexAttribDivisorsGuard&) = delete;

private:
    std::uint16_t saved_[GlStateCache::vertexAttribCapacity] = {};
};

// The name bound to a texture target on the active unit. It is bound again, when the saver ends,
// on the unit that is active then. A target the cache does not hold is neither saved nor restored.
class ActiveTextureBindingGuard {
public:
    // Saves the binding without changing anything.
    explicit ActiveTextureBindingGuard(std::uint32_t target);
    // Saves the binding, then binds the name to the target.
    ActiveTextureBindingGuard(std::uint32_t target, std::uint32_t name);
    // Saves the binding of the texture's target, then binds the texture (a Ky::Texture: its
    // target() and id()). An empty handle saves and binds nothing.
    template <class Texture>
    explicit ActiveTextureBindingGuard(const std::shared_ptr<Texture>& texture)
        : target_(texture ? texture->target() : 0), saved_(glStateCache.textureBinding(target_)) {
        glStateCache.bindTextureHandle(texture);
    }
    ~ActiveTextureBindingGuard();
    ActiveTextureBindingGuard(const ActiveTextureBindingGuard&) = delete;
    ActiveTextureBindingGuard& operator=(const ActiveTextureBindingGuard&) = delete;

private:
    std::uint32_t target_;
    std::uint32_t saved_;
};

// The name bound to a buffer target. A target the cache does not hold is neither saved, bound nor
// restored.
class BufferBindingGuard {
public:
    // Saves the binding, then binds the name to the target.
    BufferBindingGuard(std::uint32_t target, std::uint32_t name);
    // The same with a buffer object's (a Ky::HwBuffer: its target() and id()). An empty pointer
    // saves and binds nothing.
    template <class Buffer>
    explicit BufferBindingGuard(const std::shared_ptr<Buffer>& buffer)
        : target_(buffer ? buffer->target() : 0), saved_(glStateCache.bufferBinding(target_)) {
        glStateCache.bindBuffer(buffer);
    }
    ~BufferBindingGuard();
    BufferBindingGuard(const BufferBindingGuard&) = delete;
    BufferBindingGuard& operator=(const BufferBindingGuard&) = delete;

private:
    std::uint32_t target_;
    std::uint32_t saved_;
};

// The draw and read frame-buffer bindings. Binding for drawing binds for reading too, so the read
// binding is set after the draw one, both when the saver is made and when it ends (a read binding
// equal to the draw one then makes no call, as always without GL_EXT_framebuffer_blit).
class FramebufferBindingGuard {
public:
    // Saves both bindings, then binds name for drawing and reading.
    explicit FramebufferBindingGuard(std::uint32_t name) : FramebufferBindingGuard(name, name) {}
    // Saves both bindings, then binds draw for drawing and read for reading.
    FramebufferBindingGuard(std::uint32_t draw, std::uint32_t read);
    ~FramebufferBindingGuard();
    FramebufferBindingGuard(const FramebufferBindingGuard&) = delete;
    FramebufferBindingGuard& operator=(const FramebufferBindingGuard&) = delete;

private:
    std::uint32_t draw_;
    std::uint32_t read_;
};
