/*
 * Draws a scene with a planar mirror whose plane comes from an animated mesh object in a model
 * file. Static changes load and bind the mesh, drawScene refreshes its animation when a property
 * has changed, and reflection turns the first triangle, placed by the object's matrix, into a
 * mirror matrix. That matrix governs an extra pass over the same input before the normal one,
 * which runs with or without it.
 */
#include "effect/kym/nodes/kym_reflect_node.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/scene/mirrored_pass.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/util/reflection_matrix.h"
#include "gfx/binding/gl_api.h"

#include <cstddef>

namespace Kyed::Effect {

namespace {

// Vertex vertex of the mesh placed by matrix; false when the vertex is not in the mesh.
bool placedVertex(const Kym::Mesh& mesh, std::size_t vertex, const Matrix4& m, Kyen::Vec3& out) {
    const std::size_t first = vertex * mesh.stride;
    // The position is the first three floats of a vertex. With stride 8, vertex 4 starts at 32,
    // and 34 must still be below the array's size.
    if (mesh.stride < 3 || first + 2 >= mesh.vertices.size())
        return false;
    const float x = mesh.vertices[first], y = mesh.vertices[first + 1],
                z = mesh.vertices[first + 2];
    // Column-major product with w taken as 1, so m[12] to m[14] add the translation.
    out = {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
           m[2] * x + m[6] * y + m[10] * z + m[14]};
    return true;
}

} // namespace

KymReflectNode::KymReflectNode() {
    typedInput<KymReflectNodeSlots::scene>()->configure("", 1, 1, 1);
    file().init("", "");
    layers().init("", Kym::allLayers);
    meshIndex().init("", 0);
    time().init("", 0.0f);
}

void KymReflectNode::collectFiles(std::set<std::string>& files) {
    mirror_.collectFiles(file().path(), files);
}

void KymReflectNode::init() {
    staticPropChanged(nullptr);
}

void KymReflectNode::staticPropChanged(StaticProperty*) {
    const Kym::ScenePtr scene = Kym::loadKymLogged(file().path());
    if (!scene)
        return;
    // The mesh index is a static property, so it is resolved here and drawScene does not look it
    // up again.
    mirror_.bind(scene, meshIndex().value(), layers().mask());
    evaluate();
}

void KymReflectNode::evaluate() {
    mirror_.instance().evaluate(0, time().value());
}

bool KymReflectNode::reflection(const float modelview[16], float reflection[16]) const {
    const Kym::Mesh* mesh = mirror_.record();
    if (mesh == nullptr || mesh->faces.empty() || mesh->ranges.empty() ||
        mesh->ranges.front().faceCount == 0)
        return false;
    const Matrix4 placement = mirror().matrix();
    Kyen::Vec3 p[3];
    // The face's vertex order is kept, since the winding tells the mirror's front from its back.
    for (std::size_t i = 0; i < 3; ++i) {
        if (!placedVertex(*mesh, mesh->faces.front()[i], placement, p[i]))
            return false;
    }
    return Util::visibleReflectionMatrix(p[0], p[1], p[2], modelview, reflection);
}

void KymReflectNode::drawScene(SceneState& state) {
    auto& input = *typedInput<KymReflectNodeSlots::scene>();
    SceneSource* scene = input.sinkCount() > 0 ? input.typedSink(0).typedSource() : nullptr;
    if (scene == nullptr)
        return;
    if (reflectionAllowed(state) && mirror_.bound()) {
        // The flag is cleared only in this branch, so a change that arrives during passes without
        // a mirror is not lost here.
        if (propsChanged()) {
            evaluate();
            setPropsChanged(false);
        }
        float mirrored[16];
        if (reflection(state.modelview, mirrored)) {
            // Lives to the end of this block, so it is destroyed before the normal draw below.
            const MirroredPass pass(state, mirrored);
            scene->drawScene(state);
            // Removes the depth of the mirrored geometry, which could otherwise hide parts of the
            // normal draw; the reflected colours remain.
            glClear(GL_DEPTH_BUFFER_BIT);
        }
    }
    scene->drawScene(state);
}

void registerKymReflectNode(NodeRegistry& registry) {
    registerNodeClasses<KymReflectNode>(registry);
    listInEmptyCategory<KymReflectNode>(registry);
}

} // namespace Kyed::Effect
