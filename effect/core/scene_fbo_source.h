#pragma once
// The Source type of the scene frame-buffer stream: a node that renders a scene into a frame
// buffer of its own and hands that frame buffer out.

#include "effect/core/sink.h"
#include "effect/core/source_impl.h"

#include <memory>

namespace Ky {
class FrameBuffer;
}

namespace Kyed::Effect {

class SceneFboSource
    : public SourceImpl<StreamType_scene_fbo, SinkImpl<StreamType_scene_fbo, SceneFboSource>> {
public:
    virtual std::shared_ptr<Ky::FrameBuffer> fbo() = 0;
    virtual void renderInto() = 0;
};

} // namespace Kyed::Effect
