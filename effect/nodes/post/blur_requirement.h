#pragma once
// What every blur node needs of the OpenGL context: OpenGL 2.1 and frame buffer objects. The blur
// node classes state it as their Requirement (node_registration.h), so that every key of the blur
// families, the current ones too, is made by a creator that checks it and a context without them
// fails the load with "Missing required features: (OpenGL version >= 2.1.0 AND
// GL_EXT_framebuffer_object)" instead of calling entry points it never resolved.

#include "effect/core/graph/support_factory.h"
#include "gfx/binding/gl_features.h"

namespace Kyed::Effect {

using BlurRequirement = Support::And<Support::GlVersion<2, 1, 0>,
                                     Support::GlExtension<Ky::GlExtension::ExtFramebufferObject>>;

} // namespace Kyed::Effect
