#pragma once
// The prologue of a bank program: the define lines that switch the stage files' features on, in a
// fixed order, each ended by a newline. The stages read it as the data bank's "DEFINES" file.
//
// All models: the bone count, ALPHA_TEST, PER_VERTEX_MATRIX. The shadow models (3-5) add only
// TEXTURE. The lit models (0-2) add their material switches, applying the precedence between them
// (TANGENT_MAP over NORMAL_MAP over BUMP_MAP, REFLECTION_CUBE over REFLECTION_SPHERE over
// REFLECTION_PLANE, NORMALIZE over SCALE_NORMALS; PARALLAX only with TEXTURE, FAKE_FRESNEL only
// with a reflection or refraction; DIFFUSE unless SPECULAR is set alone), then the light lists.

#include "effect/core/scene/shader_bank_types.h"

#include <ostream>

namespace Kyed::Effect::ShaderBank {

void writePrologue(std::ostream& out, const Options& options, const LightSetup& lights);

} // namespace Kyed::Effect::ShaderBank
