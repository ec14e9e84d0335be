#pragma once
// The Source type of the mesh stream: a node that draws a mesh. The mesh data types that travel
// with the stream are in mesh_data.h.

#include "effect/core/streams/sink.h"
#include "effect/core/streams/source_impl.h"

namespace Kyed::Effect {

class MeshSource : public SourceImpl<StreamType_mesh, SinkImpl<StreamType_mesh, MeshSource>> {
public:
    class AttribArray;
    struct AttribData;
    struct NamedAttrib;
    class IndexArray;
    struct Item;
    class ItemList;
    class MeshData;

    virtual void drawMesh() = 0;
};

} // namespace Kyed::Effect
