/*
 * Bends skinned meshes along a curve and lets their tendril bones trail behind the motion. The
 * curve and the meshes load separately; updatePose then walks the bones of each instance through
 * boneHook_ into poseBone, which writes their skin matrices. curveBoneMatrix places bones on
 * path_, while a tendril bone hands its whole subtree to recordTendril and then swingTendril. The
 * swing depends on elapsed time and on the previous pose, so drawScene poses at most once per
 * evaluated flag, and restTendrils clears the states when resources or the time block come and go.
 */
#include "effect/kym/nodes/kym_veld_bones_node.h"

#include "base/demo_reader.h"
#include "effect/core/graph/graph_walks.h"
#include "effect/core/graph/node_registration.h"
#include "effect/core/graph/stamp_clock.h"
#include "effect/core/math/object_matrix.h"
#include "effect/core/scene/render_statics.h"
#include "effect/core/scene/scene_state.h"
#include "effect/kym/draw/mesh_blending.h"
#include "effect/kym/nodes/path_node_defaults.h"
#include "effect/kym/scene/kym_loading.h"
#include "effect/kym/scene/reciprocal_sqrt.h"
#include "gfx/state/gl_state_cache.h"

#include <algorithm>
#include <cmath>

namespace Kyed::Effect {

namespace {

// curveBoneMatrix compares with these values: 0 takes Frenet frames, 1 frames built from the up
// vector, 2 chords between neighbouring bones where there is one clear neighbour. The entry with
// the null name ends the list.
const EnumChoice frameModes[] = {{0, ""}, {1, ""}, {2, ""}, {0, nullptr}};

// Tag for the value that readProps reads and throws away.
struct DroppedTag {};

// An empty prefix matches any name. A name shorter than the prefix does not match: "curve.01"
// starts with "curve", "cur" does not.
bool startsWith(const std::string& name, const std::string& prefix) {
    return name.compare(0, prefix.size(), prefix) == 0;
}

bool named(const Kym::BonePose& pose, const std::string& prefix) {
    return pose.bone() != nullptr && startsWith(pose.bone()->name, prefix);
}

// Matrices are stored column by column, so column 1 is elements 4 to 6 and column 3, from element
// 12, is the translation.
Vector3 column(const Matrix4& m, int c) {
    return {m[4 * c], m[4 * c + 1], m[4 * c + 2]};
}

float dot(const Vector3& a, const Vector3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vector3 cross(const Vector3& a, const Vector3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// |v| through the reciprocal-square-root estimate; 0 for the zero vector.
float lengthEstimate(const Vector3& v) {
    const float squared = dot(v, v);
    return squared > 0.0f ? squared * reciprocalSqrtEstimate(squared) : 0.0f;
}

// v must not be the zero vector; unlike lengthEstimate this has no test for it.
Vector3 unitEstimate(const Vector3& v) {
    const float scale = reciprocalSqrtEstimate(dot(v, v));
    return {v[0] * scale, v[1] * scale, v[2] * scale};
}

// v turned by angle radians about the unit axis, right-handed (Rodrigues).
Vector3 rotated(const Vector3& v, const Vector3& axis, float angle) {
    // A quarter turn of {1, 0, 0} about {0, 1, 0}: along is 0 and k is {0, 0, -1}, which is also
    // the result.
    const float c = std::cos(angle), s = std::sin(angle);
    const Vector3 k = cross(axis, v);
    const float along = dot(axis, v) * (1 - c);
    return {v[0] * c + k[0] * s + axis[0] * along, v[1] * c + k[1] * s + axis[1] * along,
            v[2] * c + k[2] * s + axis[2] * along};
}

// The bone's placement below its parent: its matrix times its animated local matrix.
Matrix4 boneLocal(const Kym::BonePose& pose) {
    return affineProduct(pose.bone()->matrix, pose.localMatrix());
}

} // namespace

KymVeldBonesNode::KymVeldBonesNode() {
    initPathNodeDefaults(*this);
    flag<KymVeldBonesNodeSlots::applyMaterial>().init("", true);
    flag<KymVeldBonesNodeSlots::drawSkeleton>().init("", false);
    curvePrefix().init("", "curve");
    flag<KymVeldBonesNodeSlots::debugPath>().init("", false);
    flag<KymVeldBonesNodeSlots::applyTransform>().init("", true);
    flag<KymVeldBonesNodeSlots::ownRange>().init("", false);
    blending().init("", Kym::meshBlendModes, 0);
    flag<KymVeldBonesNodeSlots::opaqueInEnvironment>().init("", false);
    tendrilPrefix().init("", "tendril");
    tendrilSwing().init("", 0.1f);
    tendrilReturn().init("", 0.2f);
    frameMode().init("", frameModes, 2);
    // The unbent and the bent chain start from the same root and part at the first bone that
    // follows the curve. The lambda holds this, so the node must stay at its address.
    boneHook_ = [this](const Kym::BonePose& pose, const Matrix4& root, std::vector<float>& skin) {
        poseBone(pose, root, root, skin);
    };
}

void KymVeldBonesNode::readProps(DemoReader& reader, std::uint16_t storedVersion) {
    if (storedVersion >= version) {
        Node::readProps(reader, storedVersion);
        return;
    }
    auto readStatic = [&](std::uint32_t slot) {
        staticProp(slot)->read(reader);
        reader.check();
    };
    auto readDynamic = [&](std::uint32_t slot) {
        dynamicProp(slot)->read(reader);
        reader.check();
    };
    for (std::uint32_t slot : {KymVeldBonesNodeSlots::curveFile, KymVeldBonesNodeSlots::curveLayers,
                               KymVeldBonesNodeSlots::curveIndex, KymVeldBonesNodeSlots::meshFile,
                               KymVeldBonesNodeSlots::meshLayers})
        readStatic(slot);
    // The number is used nowhere, but its bytes have to be consumed or materialMap would be read
    // from the wrong place.
    if (storedVersion <= 2) {
        IntPropImpl<Kyen::Unique<0, DroppedTag>> dropped;
        dropped.read(reader);
        reader.check();
    }
    readStatic(KymVeldBonesNodeSlots::materialMap);
    if (storedVersion >= 3)
        readStatic(KymVeldBonesNodeSlots::applyMaterial);
    if (storedVersion >= 4)
        readStatic(KymVeldBonesNodeSlots::drawSkeleton);
    readStatic(KymVeldBonesNodeSlots::curvePrefix);
    readStatic(KymVeldBonesNodeSlots::tolerance);
    // A dynamic property that older records hold among the static ones, so it is read here and not
    // with the group at the end.
    readDynamic(KymVeldBonesNodeSlots::frameMode);
    for (std::uint32_t slot :
         {KymVeldBonesNodeSlots::debugPath, KymVeldBonesNodeSlots::applyTransform,
          KymVeldBonesNodeSlots::ownRange, KymVeldBonesNodeSlots::blending})
        readStatic(slot);
    if (storedVersion >= 3)
        readStatic(KymVeldBonesNodeSlots::opaqueInEnvironment);
    // The prefix came a version later than the two numbers but is stored before them. A version 1
    // record therefore has the numbers and keeps the prefix from the constructor.
    if (storedVersion >= 2)
        readStatic(KymVeldBonesNodeSlots::tendrilPrefix);
    if (storedVersion >= 1) {
        readStatic(KymVeldBonesNodeSlots::tendrilSwing);
        readStatic(KymVeldBonesNodeSlots::tendrilReturn);
    }
    for (std::uint32_t slot : {KymVeldBonesNodeSlots::upX, KymVeldBonesNodeSlots::upY,
                               KymVeldBonesNodeSlots::upZ, KymVeldBonesNodeSlots::time,
                               KymVeldBonesNodeSlots::offset, KymVeldBonesNodeSlots::segment})
        readDynamic(slot);
}

void KymVeldBonesNode::collectFiles(std::set<std::string>& files) {
    files.insert(meshFile().path());
    files.insert(curveFile().path());
    if (!instances_.empty() && instances_.front()->reference().scene())
        instances_.front()->reference().scene()->collectFiles(files);
    if (curve_.scene())
        curve_.scene()->collectFiles(files);
}

void KymVeldBonesNode::init() {
    staticPropChanged(nullptr);
}

void KymVeldBonesNode::preload() {
    for (auto& instance : instances_)
        instance->requestTextures();
}

void KymVeldBonesNode::createResources() {
    blockResumed();
    for (auto& instance : instances_)
        instance->createBuffers();
    for (auto& instance : instances_)
        instance->createTextures();
}

void KymVeldBonesNode::blockResumed() {
    restTendrils();
    // Without a new start the first delta would span the whole pause, and swingTendril would take
    // it as one long step. The pose comes last because it uses both the rested states and the
    // clock.
    poseWatch_.setStart(RenderStatics::currentWallClock());
    updatePose();
}

void KymVeldBonesNode::blockEnded() {
    restTendrils();
}

void KymVeldBonesNode::releaseResources() {
    restTendrils();
    for (auto& instance : instances_)
        instance->releaseTextures();
    for (auto& instance : instances_)
        instance->releaseBuffers();
}

// Null stands for everything and is how init loads both files. The tolerance concerns path_ alone,
// so the path is rebuilt from the loaded curve without reading its file. Properties without a
// branch, such as the tendril numbers and blending, are read at the next pose or draw.
void KymVeldBonesNode::staticPropChanged(StaticProperty* property) {
    if (property == nullptr) {
        Effect::reloadCurve(*this, curveSettings(*this), curve_, path_);
        reloadMeshes();
    } else if (property == &curveFile() || property == &curveLayers() ||
               property == &curveIndex()) {
        Effect::reloadCurve(*this, curveSettings(*this), curve_, path_);
    } else if (property == &meshFile() || property == &meshLayers()) {
        reloadMeshes();
    } else if (property == &tolerance()) {
        path_.rebuild(curve_, tolerance().value());
        updatePose();
    } else if (property == &curvePrefix() ||
               property == &flag<KymVeldBonesNodeSlots::applyTransform>() ||
               property == &flag<KymVeldBonesNodeSlots::ownRange>()) {
        updatePose();
    } else if (property == &materialMap() ||
               property == &flag<KymVeldBonesNodeSlots::applyMaterial>()) {
        dirty_ = true;
    }
}

void KymVeldBonesNode::reloadMeshes() {
    instances_.clear();
    // The tendril states are keyed by the bones of the old meshes.
    tendrils_.clear();
    programs_.clear();
    const Kym::ScenePtr scene = Kym::loadKymLogged(meshFile().path());
    if (scene) {
        const std::uint32_t mask = meshLayers().mask();
        for (const auto& mesh : scene->meshes) {
            if ((mesh->layers & mask) != 0)
                instances_.push_back(std::make_unique<Kym::MeshInstance>(scene, mesh.get()));
        }
    }
    updatePose();
    if (hasResources()) {
        // The new instances need GL objects of their own. createResources also poses once more,
        // from rested tendrils, through blockResumed.
        releaseResources();
        createResources();
    }
    dirty_ = true;
}

void KymVeldBonesNode::updatePose() {
    if (instances_.empty())
        return;
    poseWatch_.tick(RenderStatics::currentWallClock());
    // Milliseconds to seconds: a delta of 20 gives 0.02.
    dt_ = static_cast<float>(poseWatch_.delta()) / 1000.0f;
    const std::int32_t mode = frameMode().value();
    // Mode 0 leaves up_ as it was.
    if (mode == 1 || mode == 2)
        up_ = unitUp(number<KymVeldBonesNodeSlots::upX>().value(),
                     number<KymVeldBonesNodeSlots::upY>().value(),
                     number<KymVeldBonesNodeSlots::upZ>().value());
    // Stays the identity when the matrix input has no sink or its sink no source.
    Matrix4 base = identityMatrix4;
    if (matrixInput().sinkCount() > 0) {
        if (MatrixSource* source = matrixInput().typedSink(0).typedSource())
            source->transform(base.data());
    }
    const double t = number<KymVeldBonesNodeSlots::time>().value();
    for (auto& instance : instances_) {
        Matrix4 root = base;
        if (flag<KymVeldBonesNodeSlots::applyTransform>().value()) {
            // The object's placement goes into the root of the bones, below the input matrix, and
            // so ends up in the skin matrices.
            const Kym::ObjectRef& object = instance->reference();
            root =
                product(base, objectMatrix(object.location(), object.rotation(), object.scale()));
        }
        if (flag<KymVeldBonesNodeSlots::ownRange>().value())
            instance->evaluateNormalized(boneHook_, root, true, t);
        else
            instance->evaluate(segment().value(), boneHook_, root, true, t);
    }
    // Taken after the pose, so that drawScene counts just the later changes in the graph as new.
    setChangeStamp(stampClock());
}

// plain is the parent's placement as if there were no curve, bent its placement on the curve. Both
// travel down because a child's distance along the path is measured on the unbent skeleton.
void KymVeldBonesNode::poseBone(const Kym::BonePose& pose, const Matrix4& plain,
                                const Matrix4& bent, std::vector<float>& skin) {
    if (pose.bone() == nullptr)
        return;
    const std::string& tendrilName = tendrilPrefix().value();
    // Tested before the curve, so a bone that matches both prefixes is a tendril, and an empty
    // tendril prefix makes tendrils of all bones. The subtree is finished here, whatever the
    // children are called.
    if (tendrilName.empty() || named(pose, tendrilName)) {
        // Recording covers the whole subtree, with unswung matrices, before any bone swings;
        // otherwise the swing itself would be measured as movement.
        recordTendril(pose, bent);
        swingTendril(pose, bent, skin);
        return;
    }
    const Matrix4 local = boneLocal(pose);
    const Matrix4 world = product(plain, local);
    const Matrix4 worldBent = curveBoneMatrix(pose, plain, bent, local);
    pose.writeSkinMatrix(skin, worldBent);
    for (const Kym::BonePose& child : pose.children())
        poseBone(child, world, worldBent, skin);
}

Matrix4 KymVeldBonesNode::curveBoneMatrix(const Kym::BonePose& pose, const Matrix4& plain,
                                          const Matrix4& bent, const Matrix4& local) const {
    const std::string& prefix = typedStaticProp<KymVeldBonesNodeSlots::curvePrefix>()->value();
    const float length = path_.length();
    // Such bones hang rigidly from their bent parent. The negated comparison also sends a NaN
    // length this way.
    if (!curve_.bound() || !(length > 0.0f) || !(prefix.empty() || named(pose, prefix)))
        return product(bent, local);
    const Matrix4 world = product(plain, local);
    const float offset = typedDynamicProp<KymVeldBonesNodeSlots::offset>()->value() * length;
    const float z = world[14];
    // The unbent z is the distance along the path, shifted by a fraction of its length: length 20,
    // offset 0.25 and z 3 give s = 3 + 5 = 8.
    const float s = z + offset;
    const std::int32_t mode = typedDynamicProp<KymVeldBonesNodeSlots::frameMode>()->value();
    PathFrameMode frameKind =
        mode == 1 || mode == 2 ? PathFrameMode::upVector : PathFrameMode::frenet;
    float s2 = s;
    if (mode == 2) {
        const Kym::BonePose* next = nullptr;
        int matching = 0;
        for (const Kym::BonePose& child : pose.children()) {
            if (child.bone() != nullptr && (prefix.empty() || named(child, prefix))) {
                next = &child;
                ++matching;
            }
        }
        // A chord needs one definite next bone. At the end of a chain or at a fork, mode 2 keeps
        // the up-vector frame and s2 stays equal to s.
        if (matching == 1) {
            const Matrix4& m = next->bone()->matrix;
            const Vector3 at = next->location();
            // The next bone's head in this bone's space; the sum below takes just the z row of
            // world. In the example above, an unrotated bone with the head 2 along z gives s2 = 2
            // + 3 + 5 = 10.
            const Vector3 head = {m[0] * at[0] + m[4] * at[1] + m[8] * at[2] + m[12],
                                  m[1] * at[0] + m[5] * at[1] + m[9] * at[2] + m[13],
                                  m[2] * at[0] + m[6] * at[1] + m[10] * at[2] + m[14]};
            s2 = world[2] * head[0] + world[6] * head[1] + world[10] * head[2] + world[14] + offset;
            frameKind = PathFrameMode::chord;
        }
    }
    // The frame is applied to the unbent matrix, since with bent the bends of the ancestors would
    // add up.
    return product(path_.frame(frameKind, s, s2, z, up_).matrix(), world);
}

KymVeldBonesNode::TendrilState& KymVeldBonesNode::tendril(const Kym::BonePose& pose,
                                                          const Kym::Vector4& position) {
    TendrilState& state = tendrils_[pose.bone()];
    // A bone met for the first time, or again after restTendrils, starts at its present head, so
    // it does not seem to have jumped there.
    if (!state.placed) {
        state.position = position;
        state.placed = true;
    }
    return state;
}

void KymVeldBonesNode::restTendrils() {
    // The entries stay in the map and just their contents go back to the defaults, so drawScene
    // still finds tendrils to keep moving.
    for (auto& entry : tendrils_)
        entry.second = TendrilState{};
}

void KymVeldBonesNode::recordTendril(const Kym::BonePose& pose, const Matrix4& bent) {
    if (pose.bone() == nullptr)
        return;
    const Matrix4 world = product(bent, boneLocal(pose));
    const Kym::Vector4 head = {world[12], world[13], world[14], world[15]};
    const auto found = tendrils_.find(pose.bone());
    // Has to be asked before tendril() is called, because that call marks the state as placed.
    const bool known = found != tendrils_.end() && found->second.placed;
    TendrilState& state = tendril(pose, head);
    if (known) {
        // Old head minus new head: a move from x 1 to x 3 gives -2, which points back to where the
        // head came from, the way the tendril leans.
        for (int i = 0; i < 3; ++i)
            state.delta[i] = state.position[i] - head[i];
        state.position = head;
    }
    for (const Kym::BonePose& child : pose.children())
        recordTendril(child, world);
}

void KymVeldBonesNode::swingTendril(const Kym::BonePose& pose, const Matrix4& bent,
                                    std::vector<float>& skin) {
    if (pose.bone() == nullptr)
        return;
    Matrix4 world = product(bent, boneLocal(pose));
    TendrilState& state = tendril(pose, {world[12], world[13], world[14], world[15]});
    // The swung y axis, kept in the bone's own space, where {0, 1, 0} is rest.
    Vector3 direction = {state.direction[0], state.direction[1], state.direction[2]};
    // Dot products with the columns of world bring the movement into the bone's space, where
    // direction is kept.
    const Vector3 move = {dot(column(world, 0), state.delta), dot(column(world, 1), state.delta),
                          dot(column(world, 2), state.delta)};
    // The axis that turns direction towards move. Its length grows with the sideways part of the
    // movement, so a move along the bone turns nothing.
    const Vector3 c = cross(direction, move);
    const float cLength = lengthEstimate(c);
    if (cLength >= 0.001f) {
        // A sideways movement of 2 with the default swing of 0.1 turns by 0.2 degrees. The test
        // above keeps the division from a length near zero.
        const float angle = tendrilSwing().value() * cLength * degreesToRadians;
        direction = rotated(direction, {c[0] / cLength, c[1] / cLength, c[2] / cLength}, angle);
    }
    // direction crossed with +y: the axis back to rest, as long as the sine of the angle away from
    // it.
    const Vector3 u = {-direction[2], 0.0f, direction[0]};
    const float uLength = lengthEstimate(u);
    const float limit = tendrilReturn().value() * dt_ * uLength;
    // limit is this step's turn in radians. With return 0.2, dt_ 0.02 and uLength 0.5 it is 0.002,
    // against asin(0.5) = 0.52 still to go, so the bone turns a little. Once the remainder fits
    // into the step, direction snaps to rest and cannot overshoot. The min keeps asin in its
    // domain, as an estimated length may exceed 1.
    if (uLength < 0.001f || std::asin(std::min(uLength, 1.0f)) <= limit) {
        direction = {0, 1, 0};
    } else {
        direction = rotated(direction, {u[0] / uLength, 0.0f, u[2] / uLength}, limit);
        Vector3 a, x, z;
        // Builds right-handed axes with direction as y. The cross product with z shrinks towards
        // zero as direction nears +z, so there the x axis takes its place. Close to {0, 1, 0} the
        // axes come out close to the bone's own, so the bone leaves rest without a jump.
        if (direction[2] > 0.99f) {
            a = unitEstimate(cross({1, 0, 0}, direction));
            x = cross(direction, a);
            z = a;
        } else {
            a = unitEstimate(cross(direction, {0, 0, 1}));
            x = a;
            z = cross(a, direction);
        }
        // A copy is needed because each new column mixes the first three old ones. Column 3 is
        // left alone, so the bone turns about its head.
        Matrix4 turned = world;
        const Vector3 axes[3] = {x, direction, z};
        for (int c2 = 0; c2 < 3; ++c2) {
            for (int r = 0; r < 4; ++r)
                turned[4 * c2 + r] = world[r] * axes[c2][0] + world[4 + r] * axes[c2][1] +
                                     world[8 + r] * axes[c2][2];
        }
        world = turned;
    }
    state.direction = {direction[0], direction[1], direction[2], 0.0f};
    pose.writeSkinMatrix(skin, world);
    // The children start from the swung matrix, so the lean adds up towards the tip.
    for (const Kym::BonePose& child : pose.children())
        swingTendril(child, world, skin);
}

Kym::RangeShaderSources KymVeldBonesNode::sources() {
    return {&shaderInput(), &materialMap()};
}

Kym::RangeDrawSwitches KymVeldBonesNode::switches() {
    Kym::RangeDrawSwitches result;
    result.applyMaterial = flag<KymVeldBonesNodeSlots::applyMaterial>().value();
    // Fixed on, because the pose lives in the skin matrices and drawing without them would show
    // the meshes unbent.
    result.skinning = true;
    result.cull = false;
    result.drawSkeleton = flag<KymVeldBonesNodeSlots::drawSkeleton>().value();
    result.lampTest = false;
    result.layerKinds =
        Kym::layerKindBit(Kym::LayerKind::color) | Kym::layerKindBit(Kym::LayerKind::ambient) |
        Kym::layerKindBit(Kym::LayerKind::tangent) | Kym::layerKindBit(Kym::LayerKind::bump);
    return result;
}

void KymVeldBonesNode::drawScene(SceneState& state) {
    // Stands before the exits, so the path can be seen without a mesh on it.
    if (flag<KymVeldBonesNodeSlots::debugPath>().value())
        path_.draw(state, curve_, PathFrameMode(frameMode().value()), up_);
    if (instances_.empty() || !(path_.length() > 0.0f))
        return;
    if ((state.mode & SceneState::InitPass) != 0) {
        programs_.rebuild(instances_, sources(), switches(), state, true);
        dirty_ = false;
        return;
    }
    const std::int32_t blend = blending().value();
    if ((state.mode & Kym::shadowPasses) != 0 && blend != 0)
        return;
    // Tendrils go on moving with the clock, so their presence alone asks for a new pose. A second
    // pose in the same frame would compare the heads with those just recorded and lose the
    // movement, which the evaluated flag prevents.
    if (!isEvaluated() &&
        (propsChanged() || !tendrils_.empty() || modifiedSince(this, changeStamp()))) {
        updatePose();
        setPropsChanged(false);
        setEvaluated(true);
    }
    programs_.update(instances_, sources(), switches(), state, inputsChanged() || dirty_);
    dirty_ = false;
    setInputsChanged(false);

    const Kym::RangeDrawingState saved;
    if ((state.mode & SceneState::NormalPass) != 0 &&
        !(state.environmentPass != 0 && flag<KymVeldBonesNodeSlots::opaqueInEnvironment>().value()))
        Kym::applyNodeBlending(blend);
    const Kym::RangeShaderSources shaderSources = sources();
    const Kym::RangeDrawSwitches drawSwitches = switches();
    // No model matrix is passed: updatePose has put the placement into the skin matrices, and it
    // would otherwise count twice.
    for (const auto& instance : instances_)
        programs_.drawInstance(*instance, shaderSources, drawSwitches, state, nullptr, true);
}

void registerKymVeldBonesNode(NodeRegistry& registry) {
    registerNodeClasses<KymVeldBonesNode>(registry);
    listInEmptyCategory<KymVeldBonesNode>(registry);
}

} // namespace Kyed::Effect
