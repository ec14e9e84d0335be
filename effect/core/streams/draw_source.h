#pragma once
// The Source type of the drawing stream: a node that is drawn by its render. Any node may be
// connected to a DrawSink, but a drawing node connects to DrawSinks only.

#include "effect/core/streams/sink.h"
#include "effect/core/streams/source_impl.h"

namespace Kyed::Effect {

class DrawSource : public SourceImpl<StreamType_draw, DrawSink> {};

} // namespace Kyed::Effect
