#pragma once
// Scoped changes of the GL state through glStateCache for the scene nodes: each makes its change
// when it is made and puts back what it found when it goes, also when the drawing in between
// throws.

#include "gfx/state/color_mask_guard.h"
#include "gfx/state/default_gl_state.h"
#include "gfx/state/gl_state_cache.h"

#include <cstdint>

namespace Kyed::Effect {

// Colour writes off for all four channels; the cached colour mask found comes back.
class ColorWritesOff {
public:
    ColorWritesOff() { glStateCache.setColorMask(false, false, false, false); }

private:
    ColorMaskGuard saved_;
};

// GL in the default state of the effect graph (gfx/state/default_gl_state.h); the state found comes
// back.
class DefaultGlStateScope {
public:
    DefaultGlStateScope() { pushDefaultGlState(snapshot_); }
    ~DefaultGlStateScope() { popDefaultGlState(snapshot_); }
    DefaultGlStateScope(const DefaultGlStateScope&) = delete;
    DefaultGlStateScope& operator=(const DefaultGlStateScope&) = delete;

private:
    GlStateCache snapshot_;
};

// One cached GL value, read and set through Switch::get and Switch::set, changed to the given
// value; the value found comes back.
template <class Switch> class CachedValueScope {
public:
    using Value = decltype(Switch::get());

    explicit CachedValueScope(Value value) : saved_(Switch::get()) { Switch::set(value); }
    ~CachedValueScope() { Switch::set(saved_); }
    CachedValueScope(const CachedValueScope&) = delete;
    CachedValueScope& operator=(const CachedValueScope&) = delete;

    Value saved() const { return saved_; }

private:
    Value saved_;
};

} // namespace Kyed::Effect
