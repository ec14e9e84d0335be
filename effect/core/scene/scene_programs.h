#pragma once
// The program set of a scene-shader user: one shader-bank program per scene-state pass, in the
// order main (the normal pass and any other), depth, perspective variance, orthographic
// variance. A set is a plain value of four shared program pointers.

#include "effect/core/scene/shader_bank_types.h"

#include <memory>

namespace Ky {
class Program;
class ShaderPatch;
} // namespace Ky

namespace Kyed::Effect {

struct SceneState;

namespace Util {

struct ScenePrograms {
    ScenePrograms() = default;
    ScenePrograms(const ScenePrograms&) = default;
    ScenePrograms& operator=(const ScenePrograms&) = default;
    // Takes over the four programs, leaving the source empty; the programs held before are
    // released.
    ScenePrograms(ScenePrograms&&) noexcept = default;
    ScenePrograms& operator=(ScenePrograms&&) noexcept = default;
    // Releases the programs, last first.
    ~ScenePrograms();

    // The four programs from the shader bank for the options' model and then the depth,
    // perspective variance and orthographic variance models, each for the same light setup and
    // patch (null: none); a program the bank cannot make stays empty, a build error passes on.
    // Defined by the shader bank (effect/shader), which users of build link.
    static ScenePrograms build(ShaderBank::Options options, const ShaderBank::LightSetup& lights,
                               bool cache, const Ky::ShaderPatch* patch = nullptr);

    // All four programs exist and have a GL program object.
    bool isValid() const;
    // The program for the state's pass: the depth program for mode 4, the perspective variance
    // program for 8, the orthographic variance program for 16, the main program for any other.
    std::shared_ptr<Ky::Program>& select(const SceneState& state);
    const std::shared_ptr<Ky::Program>& select(const SceneState& state) const;

    std::shared_ptr<Ky::Program> main;
    std::shared_ptr<Ky::Program> depth;
    std::shared_ptr<Ky::Program> perspectiveVariance;
    std::shared_ptr<Ky::Program> orthographicVariance;
};

} // namespace Util
} // namespace Kyed::Effect
