/*
 * Supplies matrices from the cameras and objects of a model file, either multiplied into a
 * caller's array or issued as fixed-function GL calls. Each request first goes through prepare,
 * which settles the binding for the current index and evaluates the animation, and the result is
 * used only when something is bound. For objects the channels are then turned into an ordered list
 * of factors, and both output forms walk that same list, so they agree in order and content.
 */
#include "effect/kym/nodes/kym_matrix_nodes.h"

#include "base/demo_reader.h"
#include "effect/core/graph/node_registration.h"
#include "effect/core/math/matrix4.h"
#include "effect/core/math/rotation_matrix.h"
#include "effect/kym/scene/camera_view.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"

#include <cstddef>

namespace Kyed::Effect {

namespace {

// One factor of an object's matrix, as the fixed-function call that makes it.
struct PlacementStep {
    enum Kind { translate, rotate, scale } kind;
    float degrees; // rotate only
    Vector3 v;     // offset, unit axis or scale
};

// At most a translation, three rotations and a scale.
struct PlacementSteps {
    PlacementStep steps[5];
    std::size_t count = 0;

    // No bound check: five slots are enough because placementSteps adds each factor at most once.
    // A further factor there needs a larger array.
    void add(PlacementStep::Kind kind, float degrees, const Vector3& v) {
        steps[count++] = {kind, degrees, v};
    }
    const PlacementStep* begin() const { return steps; }
    const PlacementStep* end() const { return steps + count; }

    // Tests the degrees of every kind, which is harmless since placementSteps stores 0 for offsets
    // and scales. An empty list counts as finite.
    bool finite() const {
        for (const PlacementStep& step : *this) {
            const float values[] = {step.degrees, step.v[0], step.v[1], step.v[2]};
            if (!allFinite(values, 4))
                return false;
        }
        return true;
    }
};

struct PlacementFlags {
    bool location, rotation, scale, invert;
};

// T(l) Rz Ry Rx S(v), or inverted Rx(-rx) Ry(-ry) Rz(-rz) T(-l) S(v): the scale is not inverted
// and comes last in both.
PlacementSteps placementSteps(const Kym::ObjectRef& object, const PlacementFlags& flags) {
    PlacementSteps result;
    const Vector3 l = object.location();
    const Vector3 r = object.rotation();
    // Each factor is multiplied on the right of those before it, so the last one added acts first
    // on a vertex. Undoing a placement therefore needs the reverse order as well as the opposite
    // signs.
    if (!flags.invert) {
        if (flags.location)
            result.add(PlacementStep::translate, 0, l);
        if (flags.rotation) {
            result.add(PlacementStep::rotate, r[2], {0, 0, 1});
            result.add(PlacementStep::rotate, r[1], {0, 1, 0});
            result.add(PlacementStep::rotate, r[0], {1, 0, 0});
        }
    } else {
        if (flags.rotation) {
            // The signs sit on the axes: turning by r about -x equals turning by -r about x. With
            // location (2, 0, 0) and rotation (0, 0, 90), the placement takes (1, 0, 0) to (0, 1,
            // 0) and then to (2, 1, 0); here the offset brings (2, 1, 0) to (0, 1, 0) and the turn
            // brings that back to (1, 0, 0).
            result.add(PlacementStep::rotate, r[0], {-1, 0, 0});
            result.add(PlacementStep::rotate, r[1], {0, -1, 0});
            result.add(PlacementStep::rotate, r[2], {0, 0, -1});
        }
        if (flags.location)
            result.add(PlacementStep::translate, 0, {-l[0], -l[1], -l[2]});
    }
    if (flags.scale)
        result.add(PlacementStep::scale, 0, object.scale());
    return result;
}

Matrix4 stepMatrix(const PlacementStep& step) {
    const Vector3& v = step.v;
    switch (step.kind) {
    case PlacementStep::translate:
        return translationMatrix(v[0], v[1], v[2]);
    case PlacementStep::rotate:
        return rotationMatrix(step.degrees, v);
    case PlacementStep::scale:
        // Leaves the switch for the return below, so the function ends in a return whatever the
        // kind.
        break;
    }
    return scaleMatrix(v[0], v[1], v[2]);
}

void issueStep(const PlacementStep& step) {
    const Vector3& v = step.v;
    switch (step.kind) {
    case PlacementStep::translate:
        glTranslatef(v[0], v[1], v[2]);
        return;
    case PlacementStep::rotate:
        glRotatef(step.degrees, v[0], v[1], v[2]);
        return;
    case PlacementStep::scale:
        glScalef(v[0], v[1], v[2]);
        return;
    }
}

// m := m x matrix when it is finite.
void multiplyFinite(float m[16], const Matrix4& matrix) {
    // One NaN multiplied in would spread through m and spoil the factors that follow.
    if (allFinite(matrix))
        multiplyRight(m, matrix);
}

} // namespace

// ---- Camera. ----

KymCameraMatrixNode::KymCameraMatrixNode() {
    file().init("", "");
    layers().init("", Kym::allLayers);
    ownRange().init("", false);
    time().init("", 0.0f);
    cameraIndex().init("", 0);
}

void KymCameraMatrixNode::collectFiles(std::set<std::string>& files) {
    camera_.collectFiles(file().path(), files);
}

void KymCameraMatrixNode::init() {
    // Null stands for no particular property; the handler does the full load whatever it is given.
    staticPropChanged(nullptr);
}

void KymCameraMatrixNode::staticPropChanged(StaticProperty*) {
    camera_.reload(file().path(), cameraIndex().value(), layers().mask());
    evaluate();
}

void KymCameraMatrixNode::evaluate() {
    Kym::evaluateCamera(camera_.instance(), time().value(), ownRange().value());
}

bool KymCameraMatrixNode::prepare() {
    // The index is a dynamic property, so its changes do not arrive through staticPropChanged. The
    // binding is brought up to date here, before evaluate works on the instance.
    camera_.prepare(cameraIndex().value(), layers().mask());
    evaluate();
    return camera_.bound();
}

void KymCameraMatrixNode::transform(float m[16]) {
    if (prepare())
        multiplyFinite(m, Kym::cameraView(camera_.instance()));
}

void KymCameraMatrixNode::matrixHook(std::uint32_t, float m[16]) {
    if (!prepare())
        return;
    // The cached size is read at each call, so the aspect follows a changed viewport without a
    // query to GL.
    const GlStateCache::Box& viewport = glStateCache.viewport;
    const Kym::CameraInstance& camera = camera_.instance();
    multiplyFinite(m, Kym::cameraProjection(*camera.camera(), camera.lens(),
                                            Kym::viewportAspect(viewport.width, viewport.height)));
}

// ---- Object. ----

KymObjectMatrixNode::KymObjectMatrixNode() {
    using Slots = KymObjectMatrixNodeSlots;
    file().init("", "");
    layers().init("", Kym::allLayers);
    flag<Slots::useLocation>().init("", true);
    flag<Slots::useRotation>().init("", true);
    flag<Slots::useScale>().init("", false);
    flag<Slots::invert>().init("", false);
    flag<Slots::ownRange>().init("", false);
    time().init("", 0.0f);
    objectIndex().init("", 0);
    segment().init("", 0);
}

void KymObjectMatrixNode::readProps(DemoReader& reader, std::uint16_t storedVersion) {
    // Also keeps the table lookup below in range: past this point storedVersion is 0 to 3. Raising
    // the version needs a further table entry.
    if (storedVersion >= version) {
        Node::readProps(reader, storedVersion);
        return;
    }
    // File and layers; the three factor flags, invert and own range came one version each.
    static const std::uint32_t staticsOf[] = {2, 5, 6, 7};
    // Slots are read in enum order, so an older record's statics are a prefix of the current list.
    // A version 2 record holds six, file to invert, and own range keeps the value it had, false on
    // a new node.
    for (std::uint32_t i = 0; i < staticsOf[storedVersion]; ++i) {
        staticProp(i)->read(reader);
        reader.check();
    }
    for (std::uint32_t i :
         {KymObjectMatrixNodeSlots::time, KymObjectMatrixNodeSlots::objectIndex}) {
        dynamicProp(i)->read(reader);
        reader.check();
    }
}

void KymObjectMatrixNode::collectFiles(std::set<std::string>& files) {
    object_.collectFiles(file().path(), files);
}

void KymObjectMatrixNode::init() {
    staticPropChanged(nullptr);
}

void KymObjectMatrixNode::staticPropChanged(StaticProperty* property) {
    // Null comes from init and loads as a changed file does. The factor and invert flags return
    // early because nothing derived from them is stored.
    if (property == nullptr || property == &file() || property == &layers())
        object_.reload(file().path(), objectIndex().value(), layers().mask());
    else if (property != &flag<KymObjectMatrixNodeSlots::ownRange>())
        return;
    evaluate();
}

void KymObjectMatrixNode::evaluate() {
    // staticPropChanged calls this without checking whether its reload bound anything.
    if (!object_.bound())
        return;
    Kym::ObjectRef& object = object_.instance();
    // With own range on, the segment property has no effect.
    if (flag<KymObjectMatrixNodeSlots::ownRange>().value())
        object.evaluateNormalized(time().value());
    else
        object.evaluate(segment().value(), time().value());
}

bool KymObjectMatrixNode::prepare() {
    // The index comes first: a newly bound object still has to get its channel values for the
    // current time before they are read.
    object_.prepare(objectIndex().value(), layers().mask());
    evaluate();
    return object_.bound();
}

namespace {

// The node's factors as its flags choose them; none when a value is not finite.
PlacementSteps placementOf(KymObjectMatrixNode& node) {
    using Slots = KymObjectMatrixNodeSlots;
    // The braces fill PlacementFlags by position, and as its fields are all bool, a swapped pair
    // would still compile.
    PlacementSteps steps = placementSteps(node.object(), {node.flag<Slots::useLocation>().value(),
                                                          node.flag<Slots::useRotation>().value(),
                                                          node.flag<Slots::useScale>().value(),
                                                          node.flag<Slots::invert>().value()});
    // One bad value drops the whole list, not just its own factor, so a partial placement is never
    // applied. Only chosen factors are tested: a NaN scale does no harm while the scale flag is
    // off.
    if (!steps.finite())
        steps.count = 0;
    return steps;
}

} // namespace

void KymObjectMatrixNode::apply() {
    if (prepare()) {
        // GL multiplies its current matrix on the right at each call, so walking the list forwards
        // gives the same product as transform.
        for (const PlacementStep& step : placementOf(*this))
            issueStep(step);
    }
}

void KymObjectMatrixNode::transform(float m[16]) {
    if (prepare()) {
        // The list was checked as a whole before the loop, so m is not left half multiplied by a
        // bad value further on.
        for (const PlacementStep& step : placementOf(*this))
            multiplyRight(m, stepMatrix(step));
    }
}

void registerKymCameraMatrixNode(NodeRegistry& registry) {
    registerNodeClasses<KymCameraMatrixNode>(registry);
    listInEmptyCategory<KymCameraMatrixNode>(registry);
}

void registerKymObjectMatrixNode(NodeRegistry& registry) {
    registerOlderKeysFirst<KymObjectMatrixNode>(registry);
    listInEmptyCategory<KymObjectMatrixNode>(registry);
}

} // namespace Kyed::Effect
