#pragma once
// What the matrix operation nodes share: the node shape (a matrix source without inputs whose
// properties are all dynamic) and the names a class is registered and saved under, given as one
// constant record per class so that a family of similar classes is one template over its records.

#include "effect/core/graph/node_impl.h"
#include "effect/core/streams/matrix_source.h"

namespace Kyed::Effect {

// A matrix source without inputs or static properties, with the given dynamic properties.
template <class... DynamicProps>
using MatrixOpNodeImpl = NodeImpl<MatrixSource, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
                                  DynamicPropTypes<DynamicProps...>>;

// The names of a node class: its key (also its typeKey), its label (the key when null) and the
// key that files of older versions use for it (none when null).
struct NodeNames {
    const char* key;
    const char* label;
    const char* olderKey;
};

namespace Detail {

template <class Operation, const NodeNames& names, bool = names.olderKey != nullptr>
class NamedNodeImpl : public Operation {
public:
    static constexpr const char* key = names.key;

    const char* label() const override { return names.label != nullptr ? names.label : names.key; }
    const char* typeKey() const override { return key; }
};

template <class Operation, const NodeNames& names>
class NamedNodeImpl<Operation, names, true> : public NamedNodeImpl<Operation, names, false> {
public:
    static constexpr const char* olderKeys[] = {names.olderKey};
};

} // namespace Detail

// The node class that does what Operation does under the given names (see node_registration.h
// for key and olderKeys).
template <class Operation, const NodeNames& names>
using NamedNode = Detail::NamedNodeImpl<Operation, names>;

} // namespace Kyed::Effect
