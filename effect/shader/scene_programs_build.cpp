// The scene program sets of the effect core are filled here, by the bank that makes them.

#include "effect/core/scene/scene_programs.h"
#include "effect/shader/program_generator.h"

namespace Kyed::Effect::Util {

ScenePrograms ScenePrograms::build(ShaderBank::Options options,
                                   const ShaderBank::LightSetup& lights, bool cache,
                                   const Ky::ShaderPatch* patch) {
    return ShaderBank::ProgramGenerator().scenePrograms(options, lights, cache, patch);
}

} // namespace Kyed::Effect::Util
