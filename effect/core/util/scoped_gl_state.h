#pragma once
// Scope-bound changes of single items of the GL state cache for the drawing aids of the effect
// core: each saves the cached value, sets the new one through glStateCache and sets the saved one
// back when it ends, also when the scope is left by an exception. Main thread only.

#include "gfx/state/gl_state_cache.h"

#include <cstdint>

namespace Kyed::Effect::Util {

// The current program; the given one is current while the scope lives.
class ScopedProgram {
public:
    explicit ScopedProgram(std::uint32_t program) : saved_(glStateCache.program) {
        glStateCache.useProgram(program);
    }
    ~ScopedProgram() { glStateCache.useProgram(saved_); }
    ScopedProgram(const ScopedProgram&) = delete;
    ScopedProgram& operator=(const ScopedProgram&) = delete;

private:
    std::uint32_t saved_;
};

// One capability switched on or off.
class ScopedCapability {
public:
    ScopedCapability(GlStateCache::Capability capability, bool on)
        : capability_(capability), saved_(glStateCache.isEnabled(capability)) {
        glStateCache.setEnabled(capability, on);
    }
    ~ScopedCapability() { glStateCache.setEnabled(capability_, saved_); }
    ScopedCapability(const ScopedCapability&) = delete;
    ScopedCapability& operator=(const ScopedCapability&) = delete;

private:
    GlStateCache::Capability capability_;
    bool saved_;
};

// Depth test and face culling off, as every flat drawing aid needs them.
class FlatDrawingState {
public:
    FlatDrawingState()
        : depthTest_(GlStateCache::Capability::DepthTest, false),
          cullFace_(GlStateCache::Capability::CullFace, false) {}

private:
    ScopedCapability depthTest_;
    ScopedCapability cullFace_;
};

// One per-unit capability (2D texturing, ...) of the active unit; restored on that unit.
class ScopedUnitCapability {
public:
    ScopedUnitCapability(GlStateCache::UnitFlag capability, bool on)
        : capability_(capability), unit_(glStateCache.activeTexture),
          saved_(glStateCache.isUnitFlagSet(unit_, capability)) {
        glStateCache.setUnitEnabled(capability, on);
    }
    ~ScopedUnitCapability() {
        glStateCache.setUnitEnabledAtUnitRestoreActive(unit_, capability_, saved_);
    }
    ScopedUnitCapability(const ScopedUnitCapability&) = delete;
    ScopedUnitCapability& operator=(const ScopedUnitCapability&) = delete;

private:
    GlStateCache::UnitFlag capability_;
    std::uint32_t unit_;
    bool saved_;
};

// The matrix mode; the scope may change it freely.
class ScopedMatrixMode {
public:
    ScopedMatrixMode() : saved_(glStateCache.matrixMode) {}
    ~ScopedMatrixMode() { glStateCache.setMatrixMode(saved_); }
    ScopedMatrixMode(const ScopedMatrixMode&) = delete;
    ScopedMatrixMode& operator=(const ScopedMatrixMode&) = delete;

private:
    std::uint32_t saved_;
};

// Pushes the projection matrix and the modelview matrix, loads the modelview matrix with the
// identity and leaves the modelview mode selected; pops both and restores the matrix mode at the
// end. The scope may load the projection freely.
class PushedMatrices {
public:
    PushedMatrices();
    ~PushedMatrices();
    PushedMatrices(const PushedMatrices&) = delete;
    PushedMatrices& operator=(const PushedMatrices&) = delete;

private:
    ScopedMatrixMode mode_;
};

// The frame buffer bound for drawing and reading.
class ScopedFramebuffer {
public:
    explicit ScopedFramebuffer(std::uint32_t name) : saved_(glStateCache.drawFramebuffer) {
        glStateCache.bindFramebuffer(name);
    }
    ~ScopedFramebuffer() { glStateCache.bindFramebuffer(saved_); }
    ScopedFramebuffer(const ScopedFramebuffer&) = delete;
    ScopedFramebuffer& operator=(const ScopedFramebuffer&) = delete;

private:
    std::uint32_t saved_;
};

// The viewport.
class ScopedViewport {
public:
    explicit ScopedViewport(const GlStateCache::Box& box) : saved_(glStateCache.viewport) {
        glStateCache.setViewport(box);
    }
    ~ScopedViewport() { glStateCache.setViewport(saved_); }
    ScopedViewport(const ScopedViewport&) = delete;
    ScopedViewport& operator=(const ScopedViewport&) = delete;

private:
    GlStateCache::Box saved_;
};

// The active texture unit.
class ScopedActiveTexture {
public:
    explicit ScopedActiveTexture(std::uint32_t unit) : saved_(glStateCache.activeTexture) {
        glStateCache.setActiveTexture(unit);
    }
    ~ScopedActiveTexture() { glStateCache.setActiveTexture(saved_); }
    ScopedActiveTexture(const ScopedActiveTexture&) = delete;
    ScopedActiveTexture& operator=(const ScopedActiveTexture&) = delete;

private:
    std::uint32_t saved_;
};

// The blend enable and the blend equation, which the scope may change; the blend function is not
// saved.
class ScopedBlendSwitch {
public:
    ScopedBlendSwitch()
        : enabled_(glStateCache.isBlendEnabled()), equation_(glStateCache.blendEquation) {}
    ~ScopedBlendSwitch() {
        glStateCache.setBlendEquation(equation_);
        glStateCache.setBlendEnabled(enabled_);
    }
    ScopedBlendSwitch(const ScopedBlendSwitch&) = delete;
    ScopedBlendSwitch& operator=(const ScopedBlendSwitch&) = delete;

private:
    bool enabled_;
    std::uint32_t equation_;
};

// One client array of the fixed-function vertex arrays (not the texture-coordinate arrays).
class ScopedClientArray {
public:
    ScopedClientArray(GlStateCache::ClientArray array, bool on)
        : array_(array), saved_(glStateCache.isClientArrayEnabled(array)) {
        glStateCache.setClientArrayEnabled(array, on);
    }
    ~ScopedClientArray() { glStateCache.setClientArrayEnabled(array_, saved_); }
    ScopedClientArray(const ScopedClientArray&) = delete;
    ScopedClientArray& operator=(const ScopedClientArray&) = delete;

private:
    GlStateCache::ClientArray array_;
    bool saved_;
};

// The texture-coordinate array of the client-active unit.
class ScopedTexCoordArray {
public:
    explicit ScopedTexCoordArray(bool on)
        : unit_(glStateCache.clientActiveTexture), saved_(glStateCache.isTexCoordArrayEnabled()) {
        glStateCache.setTexCoordArrayEnabled(on);
    }
    ~ScopedTexCoordArray() {
        glStateCache.setTexCoordArrayEnabledAtUnitRestoreActive(unit_, saved_);
    }
    ScopedTexCoordArray(const ScopedTexCoordArray&) = delete;
    ScopedTexCoordArray& operator=(const ScopedTexCoordArray&) = delete;

private:
    std::uint32_t unit_;
    bool saved_;
};

} // namespace Kyed::Effect::Util
