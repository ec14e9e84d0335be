#pragma once
// The Source type of the scene frame-buffer stream: a node that renders a scene, with the state its
// consumer passes down, into a frame buffer of its own and hands out that frame buffer's colour
// texture, or draws the same scene straight into whatever target the consumer has bound.

#include "effect/core/streams/sink.h"
#include "effect/core/streams/source_impl.h"

#include <memory>

namespace Ky {
class Texture;
}

namespace Kyed::Effect {

struct SceneState;

class SceneFboSource
    : public SourceImpl<StreamType_scene_fbo, SinkImpl<StreamType_scene_fbo, SceneFboSource>> {
public:
    // Draws the scene with state into the source's frame buffer and returns its colour texture
    // (empty when it has none).
    virtual std::shared_ptr<Ky::Texture> fbo(SceneState& state) = 0;
    // Draws the scene with state into the frame buffer and viewport the caller has bound.
    virtual void renderInto(SceneState& state) = 0;
};

} // namespace Kyed::Effect
