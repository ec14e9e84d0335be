#pragma once
// Saves the current program, the active texture unit and the 1D, 2D, 3D and cube-map bindings of
// every unit, and sets back what changed when it ends: first the bindings, then the active unit,
// then the program. For nodes that bind textures on units of their choice and hand control to
// programs that bind their own. Main thread only; restoring never throws.

#include "effect/core/util/scoped_gl_state.h"
#include "gfx/state/gl_state_savers.h"

namespace Kyed::Effect {

class TextureBindingsGuard {
public:
    TextureBindingsGuard() = default;
    TextureBindingsGuard(const TextureBindingsGuard&) = delete;
    TextureBindingsGuard& operator=(const TextureBindingsGuard&) = delete;

private:
    // Members end in the reverse order: the bindings first, the program last.
    Util::ScopedProgram program_{glStateCache.program};
    Util::ScopedActiveTexture activeUnit_{glStateCache.activeTexture};
    Texture1dBindingsGuard bindings1d_;
    Texture2dBindingsGuard bindings2d_;
    Texture3dBindingsGuard bindings3d_;
    TextureCubeBindingsGuard bindingsCube_;
};

} // namespace Kyed::Effect
