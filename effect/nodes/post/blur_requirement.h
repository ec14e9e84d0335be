#pragma once
// What every blur node needs of the OpenGL context: OpenGL 2.1 and frame buffer objects. Every key
// of the blur families, the current ones too, is made by a creator that checks it, so that a
// context without them fails the load with "Missing required features: (OpenGL version >= 2.1.0
// AND GL_EXT_framebuffer_object)" instead of calling entry points it never resolved.

#include "effect/core/graph/support_factory.h"
#include "gfx/gl_features.h"

namespace Kyed::Effect {

using BlurRequirement = Support::And<Support::GlVersion<2, 1, 0>,
                                     Support::GlExtension<Ky::GlExtension::ExtFramebufferObject>>;

// The checking creator of a blur node class.
template <class T> using BlurCreator = Support::Factory<T, BlurRequirement>;

} // namespace Kyed::Effect
