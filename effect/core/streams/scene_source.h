#pragma once
// The Source type of the scene stream: a node that draws a scene with a scene state handed down
// the chain of scene nodes. LightState (effect/core/scene/light_state.h) is the per-light interface
// that the state's light slots point to.

#include "effect/core/streams/sink.h"
#include "effect/core/streams/source_impl.h"

namespace Kyed::Effect {

struct SceneState;

class SceneSource : public SourceImpl<StreamType_scene, SinkImpl<StreamType_scene, SceneSource>> {
public:
    class LightState;

    virtual void drawScene(SceneState& state) = 0;
};

// The sink of a scene input.
using SceneInputSink = SinkImpl<StreamType_scene, SceneSource>;

} // namespace Kyed::Effect
