#pragma once
// The Source type of the colour stream: a node that offers one RGBA colour. Drawn as an effect's
// output it clears the colour buffer to its colour, with alpha 1.

#include "base/vector_types.h"
#include "effect/core/streams/sink.h"
#include "effect/core/streams/source_impl.h"

namespace Kyed::Effect {

class ColorSource : public SourceImpl<StreamType_color, SinkImpl<StreamType_color, ColorSource>> {
public:
    // Sets the clear colour to (r, g, b, 1) through the GL state cache and clears the colour
    // buffer.
    void render() override;

    virtual Kyen::Rgba color() = 0;
};

} // namespace Kyed::Effect
