#pragma once
// The Source type of the colour-function stream: a node that maps one RGBA colour to another.

#include "base/vector_types.h"
#include "effect/core/streams/sink.h"
#include "effect/core/streams/source_impl.h"

namespace Kyed::Effect {

class ColorFuncSource
    : public SourceImpl<StreamType_color_func, SinkImpl<StreamType_color_func, ColorFuncSource>> {
public:
    virtual Kyen::Rgba apply(const Kyen::Rgba& color) = 0;
};

} // namespace Kyed::Effect
