#pragma once
// SourceImpl: the connection rules of one stream, the base of the stream's Source type. A node
// connects to a sink of its stream's sink class (or a subclass of it) or to a DrawSink; the sink
// then decides whether it takes the node.

#include "effect/core/graph/node.h"
#include "effect/core/streams/sink.h"

namespace Kyed::Effect {

template <class Tag, class SinkType> class SourceImpl : public Node {
public:
    using StreamTag = Tag;

    StreamType streamType() const override { return streamTypeOf<Tag>(); }

    bool canConnect(Sink* sink) override { return acceptsSinkClass(sink) && sink->canAttach(this); }

    // The same test as canConnect, so that a sink never takes a node it would refuse to offer.
    bool connect(Sink* sink) override { return canConnect(sink) && sink->attach(this); }

private:
    static bool acceptsSinkClass(Sink* sink) {
        return dynamic_cast<SinkType*>(sink) != nullptr || dynamic_cast<DrawSink*>(sink) != nullptr;
    }
};

} // namespace Kyed::Effect
