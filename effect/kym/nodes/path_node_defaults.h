#pragma once
// What the two path-bending model nodes ("kym.veld.bones", "kym.veld.warp") share: the defaults
// of their common inputs and props (unnamed inputs of an optional matrix and any number of scene
// shaders, the curve and mesh files on all layers, the first curve, an empty material map, the
// tolerance factor 0.15, the up vector (0, 0, 1), time, offset and segment 0) and their curve
// settings.

#include "effect/kym/file/scene.h"
#include "effect/kym/scene/curve_path.h"

namespace Kyed::Effect {

template <class PathNode> void initPathNodeDefaults(PathNode& node) {
    using Slots = typename PathNode::Slots;
    auto& matrix = node.matrixInput();
    matrix.setName("");
    matrix.setMinSinks(0);
    matrix.setMaxSinks(1);
    auto& shaders = node.shaderInput();
    shaders.setName("");
    shaders.setMinSinks(0);
    shaders.setMaxSinks(0);
    node.curveFile().init("", "");
    node.curveLayers().init("", Kym::allLayers);
    node.curveIndex().init("", 0);
    node.meshFile().init("", "");
    node.meshLayers().init("", Kym::allLayers);
    node.materialMap().init("");
    node.tolerance().init("", 0.15f);
    node.template number<Slots::upX>().init("", 0.0f);
    node.template number<Slots::upY>().init("", 0.0f);
    node.template number<Slots::upZ>().init("", 1.0f);
    node.template number<Slots::time>().init("", 0.0f);
    node.template number<Slots::offset>().init("", 0.0f);
    node.segment().init("", 0);
}

// The node's curve props, for reloadCurve.
template <class PathNode> CurveSettings curveSettings(PathNode& node) {
    return {node.curveFile().path(), node.curveLayers().mask(), node.curveIndex().value(),
            node.tolerance().value()};
}

} // namespace Kyed::Effect
