#pragma once
// The scene-shader input of a geometry node: a sink that keeps the program set its source built
// last, together with what it was built for (the light setup and HDR and fog flags of the scene
// state, and the source's revision), so that the node asks the source again only when one of them
// changed or the source was attached, detached or replaced.
//
// Per draw with scene state S the node calls: when isStale(S), options = requirements(S), adjusts
// the options for its geometry, bind(S, options); then per drawn part setupUniforms(S, unit,
// provider) and program(S).
//
// A set that could not be built (a program missing, or the source's shaders throwing) is
// remembered like a built one: the sink asks again only when the key or the revision changes,
// not on every draw. Without a source the sink answers neutral values. Main thread only.

#include "effect/core/graph/input_impl.h"
#include "effect/core/scene/scene_programs.h"
#include "effect/core/scene/scene_state_key.h"
#include "effect/core/scene/shader_bank_types.h"
#include "effect/core/streams/scene_shader_source.h"
#include "effect/core/streams/sink.h"

#include <cstdint>
#include <memory>

namespace Kyed::Effect {

struct SceneState;

class StatefulSceneShaderSink : public SinkImpl<StreamType_scene_shader, SceneShaderSource> {
public:
    // What setupUniforms answers when nothing could be set up.
    static constexpr std::uint32_t noUnit = 0xFFFFFFFF;

    // Refused while a source is set or when node is not a SceneShaderSource; otherwise the
    // program set is emptied (key and revision stay).
    bool attach(Node* node) override;
    // Clears the source and empties the program set.
    void detach() override;

    // Whether bind must run before drawing with state: never without a source; otherwise when no
    // set was fetched since the source was attached, or the state's key or the source's revision
    // differs from the ones the set was fetched for.
    bool isStale(const SceneState& state) const;
    // The source's options for the state; without a source model 0 with the neutral flags.
    ShaderBank::Options requirements(const SceneState& state) const;
    // Takes the state's key and the source's program set and revision; nothing without a source.
    // An exception of the source passes on, the empty set being remembered for the key and
    // revision.
    void bind(const SceneState& state, const ShaderBank::Options& options);
    // The kept set's program for the state's pass (empty when that program is missing).
    std::shared_ptr<Ky::Program> program(const SceneState& state) const;
    // Makes the state's program current and lets the source set its uniforms from firstUnit on;
    // returns the next free unit, or noUnit without a source or a usable program (the current
    // program is then left as it was).
    std::uint32_t setupUniforms(SceneState& state, std::uint32_t firstUnit,
                                SceneShaderSource::DataProvider* provider);

    const SceneStateKey& key() const { return key_; }
    const Util::ScenePrograms& programs() const { return programs_; }
    std::uint16_t revision() const { return revision_; }

private:
    void forgetPrograms();

    SceneStateKey key_;
    Util::ScenePrograms programs_;
    std::uint16_t revision_ = 0;
    // bind ran since the source was attached: programs_ answers for key_ and revision_, even when
    // it is not complete.
    bool fetched_ = false;
};

// The input of a geometry node's scene-shader sinks.
using SceneShaderInput = InputImpl<StatefulSceneShaderSink>;

} // namespace Kyed::Effect
