#pragma once
// Sinks: the slots of an input, each referring to at most one source node, which it never owns.
// SinkImpl accepts nodes of one Source type; DrawSink accepts any node. Sinks are held by value
// in their input and copied when its sink list changes.

#include "effect/core/graph/node.h"
#include "effect/core/streams/stream_type.h"

namespace Kyed::Effect {

class Sink {
public:
    Sink() = default;
    Sink(const Sink&) = default;
    Sink& operator=(const Sink&) = default;
    virtual ~Sink();

    // Whether node may become the source now.
    virtual bool canAttach(Node* node) const = 0;
    // Stores node as the source; false when refused.
    virtual bool attach(Node* node) = 0;
    // Clears the source.
    virtual void detach() = 0;
    // The source, or null.
    virtual Node* source() const = 0;
};

// The sink of a stream: accepts a node of the stream's Source type while it is empty.
template <class Tag, class SourceType> class SinkImpl : public Sink {
public:
    using Source = SourceType;

    // The tag that an input of this sink class answers.
    static StreamType staticStreamType() { return streamTypeOf<Tag>(); }

    bool canAttach(Node* node) const override {
        return source_ == nullptr && dynamic_cast<SourceType*>(node) != nullptr;
    }
    bool attach(Node* node) override {
        if (source_ != nullptr)
            return false;
        SourceType* typed = dynamic_cast<SourceType*>(node);
        if (typed == nullptr)
            return false;
        source_ = typed;
        return true;
    }
    void detach() override { source_ = nullptr; }
    Node* source() const override { return source_; }

    // The source as its Source type, or null.
    SourceType* typedSource() const { return source_; }

protected:
    SourceType* source_ = nullptr;
};

// The sink of the drawing stream: accepts any node while it is empty.
class DrawSink : public Sink {
public:
    static StreamType staticStreamType() { return streamTypeOf<StreamType_draw>(); }

    bool canAttach(Node*) const override { return source_ == nullptr; }
    bool attach(Node* node) override {
        if (source_ != nullptr)
            return false;
        source_ = node;
        return true;
    }
    void detach() override { source_ = nullptr; }
    Node* source() const override { return source_; }

private:
    Node* source_ = nullptr;
};

} // namespace Kyed::Effect
