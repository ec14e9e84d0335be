#pragma once
// The view rotations of the six faces of a cube map: a camera at the origin looking along a face's
// direction with the up vector of the OpenGL cube-map face of the same name, so that what it sees
// through a 90-degree square projection lands in that face as a cube-map lookup finds it.

#include "effect/core/math/matrix4.h"

#include <cstdint>

namespace Kyed::Effect {

// The rotation of face i in GL face order (GL_TEXTURE_CUBE_MAP_POSITIVE_X + i: +x, -x, +y, -y, +z,
// -z): +x looks along +x with up -y, -x along -x with up -y, +y along +y with up +z, -y along -y
// with up -z, +z along +z with up -y, -z along -z with up -y. Column-major; i above 5 is taken
// as 5.
const Matrix4& cubeFaceRotation(std::uint32_t face);

} // namespace Kyed::Effect
