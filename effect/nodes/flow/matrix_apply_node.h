#pragma once
// The matrix application node: a scene source that draws the scene of its scene input with the
// matrix of its matrix input multiplied onto the scene state's model-view matrix (saved x M),
// loaded into the current GL matrix for the draw. Afterwards the state's matrix and the GL matrix
// are the saved one again, also when the scene throws. It keeps a copy of the matrix instead of
// pushing the GL matrix stack, and selects no matrix mode (scenes are drawn with the model-view
// selected).

#include "effect/core/graph/input_impl.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/streams/matrix_source.h"
#include "effect/core/streams/scene_source.h"
#include "effect/core/streams/sink.h"

#include <cstdint>

namespace Kyed::Effect {

class NodeRegistry;

struct MatrixApplyNodeSlots {
    enum Inputs : std::uint32_t { matrix, scene };
};

class MatrixApplyNode : public NodeImpl<SceneSource,
                                        InputTypes<SinkImpl<StreamType_matrix, MatrixSource>,
                                                   SinkImpl<StreamType_scene, SceneSource>>,
                                        Detail::EmptyTypes<void>, Detail::EmptyTypes<void>> {
public:
    static constexpr const char* key = "matrix.apply";
    static constexpr const char* olderKeys[] = {"matrix-op-apply"};

    // Both inputs unnamed, with exactly one sink each.
    MatrixApplyNode();

    const char* label() const override { return "matrix"; }
    const char* typeKey() const override { return key; }

    // Without a scene nothing happens; without a matrix the scene is drawn as the caller would.
    void drawScene(SceneState& state) override;
};

// Registers MatrixApplyNode under its older key, then its key, outside the category tree.
void registerMatrixApplyNode(NodeRegistry& registry);

} // namespace Kyed::Effect
