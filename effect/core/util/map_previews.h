#pragma once
// Previews of shadow maps as the light nodes show them: depth maps and variance maps letterboxed
// into the viewport, variance cube maps unfolded as a cross. They draw nothing for an empty
// texture or one with GL name 0. The projection is left loaded (and the modelview mode
// selected); everything else they change is restored.

#include <memory>

namespace Ky {
class Program;
class Texture;
} // namespace Ky

namespace Kyed::Effect::Util {

// The depth texture, fitted into the cached viewport with its aspect kept, through fixed-function
// 2D texturing, its comparison switched off for the draw and set back to
// GL_COMPARE_R_TO_TEXTURE after it.
void drawDepthTexture(const std::shared_ptr<Ky::Texture>& depth);

// The 2D texture fitted into the viewport as above, drawn through the program.
void drawTextureWithProgram(const std::shared_ptr<Ky::Texture>& texture,
                            const std::shared_ptr<Ky::Program>& program);

// drawTextureWithProgram after setting the program's "max_value" to maxValue.
void drawVarianceMap(const std::shared_ptr<Ky::Texture>& texture,
                     const std::shared_ptr<Ky::Program>& program, float maxValue);

// The six faces of the cube map as a cross (util/cube_cross.h) through the program with
// "max_value" set to maxValue; the modelview matrix is the identity afterwards.
void drawVarianceCubeMap(const std::shared_ptr<Ky::Texture>& cube,
                         const std::shared_ptr<Ky::Program>& program, float maxValue);

} // namespace Kyed::Effect::Util
