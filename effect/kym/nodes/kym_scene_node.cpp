/*
 * Turns one model file into drawable mesh instances and keeps their pose and the shader programs
 * of their ranges in step with the node's properties. A new file or layer mask goes through
 * reload, which rebuilds the instances, poses them with evaluateAnimation and leaves dirty_ set so
 * that the next draw refreshes the programs. drawScene settles what is still pending: it poses
 * again after property changes, updates programs_, and then sets blending and draws the instances
 * in order. GL resources follow the instances, buffers before textures when made and the reverse
 * when released.
 */
#include "effect/kym/nodes/kym_scene_node.h"

#include "base/demo_reader.h"
#include "effect/core/graph/node_registration.h"
#include "effect/core/math/object_matrix.h"
#include "effect/core/scene/scene_state.h"
#include "effect/kym/draw/mesh_blending.h"
#include "effect/kym/scene/kym_loading.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"

#include <algorithm>
#include <initializer_list>

namespace Kyed::Effect {

namespace {

// The static properties each older record version holds, in order; the time follows them, and
// from version 7 on the segment.
std::initializer_list<std::uint32_t> storedStatics(std::uint16_t version) {
    // Indexed by the record version: the ten lists cover versions 0 to 9, so readProps must send
    // version 10 and later elsewhere. Each list mirrors a byte stream, and a slot out of place
    // would shift all reads after it. Versions 6 and 7 have equal lists because 7 added just the
    // segment, which is a dynamic property.
    static const std::initializer_list<std::uint32_t> lists[] = {
        {KymSceneNodeSlots::file},
        {KymSceneNodeSlots::file, KymSceneNodeSlots::layers},
        {KymSceneNodeSlots::file, KymSceneNodeSlots::layers, KymSceneNodeSlots::applyTransform,
         KymSceneNodeSlots::skinning},
        {KymSceneNodeSlots::file, KymSceneNodeSlots::layers, KymSceneNodeSlots::materialMap,
         KymSceneNodeSlots::applyTransform, KymSceneNodeSlots::skinning},
        {KymSceneNodeSlots::file, KymSceneNodeSlots::layers, KymSceneNodeSlots::materialMap,
         KymSceneNodeSlots::applyMaterial, KymSceneNodeSlots::applyTransform,
         KymSceneNodeSlots::skinning},
        {KymSceneNodeSlots::file, KymSceneNodeSlots::layers, KymSceneNodeSlots::materialMap,
         KymSceneNodeSlots::applyMaterial, KymSceneNodeSlots::applyTransform,
         KymSceneNodeSlots::skinning, KymSceneNodeSlots::blending},
        {KymSceneNodeSlots::file, KymSceneNodeSlots::layers, KymSceneNodeSlots::materialMap,
         KymSceneNodeSlots::applyMaterial, KymSceneNodeSlots::applyTransform,
         KymSceneNodeSlots::skinning, KymSceneNodeSlots::blending, KymSceneNodeSlots::ownRange},
        {KymSceneNodeSlots::file, KymSceneNodeSlots::layers, KymSceneNodeSlots::materialMap,
         KymSceneNodeSlots::applyMaterial, KymSceneNodeSlots::applyTransform,
         KymSceneNodeSlots::skinning, KymSceneNodeSlots::blending, KymSceneNodeSlots::ownRange},
        {KymSceneNodeSlots::file, KymSceneNodeSlots::layers, KymSceneNodeSlots::materialMap,
         KymSceneNodeSlots::applyMaterial, KymSceneNodeSlots::applyTransform,
         KymSceneNodeSlots::skinning, KymSceneNodeSlots::blending, KymSceneNodeSlots::ownRange,
         KymSceneNodeSlots::cull},
        {KymSceneNodeSlots::file, KymSceneNodeSlots::layers, KymSceneNodeSlots::materialMap,
         KymSceneNodeSlots::applyMaterial, KymSceneNodeSlots::applyTransform,
         KymSceneNodeSlots::skinning, KymSceneNodeSlots::blending,
         KymSceneNodeSlots::opaqueInEnvironment, KymSceneNodeSlots::ownRange,
         KymSceneNodeSlots::cull},
    };
    return lists[version];
}

} // namespace

KymSceneNode::KymSceneNode() {
    auto& shaders = *typedInput<KymSceneNodeSlots::shaders>();
    shaders.configure("noname", 1, 1, 1);
    shaders.setName("");
    shaders.setMinSinks(0);
    shaders.setMaxSinks(0);
    // A property missing from an older record keeps the value set here. A version 0 record holds
    // the file and the time alone, so it draws with layers 1, blending 0 and culling on.
    file().init("", "");
    layers().init("", 1);
    materialMap().init("");
    flag<KymSceneNodeSlots::applyMaterial>().init("", true);
    flag<KymSceneNodeSlots::applyTransform>().init("", true);
    flag<KymSceneNodeSlots::skinning>().init("", true);
    blending().init("", Kym::meshBlendModes, 0);
    flag<KymSceneNodeSlots::opaqueInEnvironment>().init("", false);
    flag<KymSceneNodeSlots::ownRange>().init("", false);
    flag<KymSceneNodeSlots::cull>().init("", true);
    flag<KymSceneNodeSlots::drawSkeleton>().init("", false);
    time().init("", 0.0f);
    segment().init("", 0);
}

void KymSceneNode::readProps(DemoReader& reader, std::uint16_t storedVersion) {
    if (storedVersion >= version) {
        Node::readProps(reader, storedVersion);
        return;
    }
    for (std::uint32_t i : storedStatics(storedVersion)) {
        staticProp(i)->read(reader);
        reader.check();
    }
    // A version 5 record thus gives seven statics and the time, and the segment stays at 0.
    const std::uint32_t dynamics = storedVersion >= 7 ? 2 : 1;
    for (std::uint32_t i = 0; i < dynamics; ++i) {
        dynamicProp(i)->read(reader);
        reader.check();
    }
}

void KymSceneNode::collectFiles(std::set<std::string>& files) {
    files.insert(file().path());
    // The scene's further files are reached through an instance, so a failed load or a mask that
    // matches no mesh lists just the path.
    if (!instances_.empty() && instances_.front()->reference().scene())
        instances_.front()->reference().scene()->collectFiles(files);
}

void KymSceneNode::init() {
    reload();
}

void KymSceneNode::preload() {
    for (auto& instance : instances_)
        instance->requestTextures();
}

void KymSceneNode::createResources() {
    for (auto& instance : instances_)
        instance->createBuffers();
    for (auto& instance : instances_)
        instance->createTextures();
}

void KymSceneNode::releaseResources() {
    for (auto& instance : instances_)
        instance->releaseTextures();
    for (auto& instance : instances_)
        instance->releaseBuffers();
}

// Picks the work by what depends on the property. Material settings mark the programs stale,
// ownRange poses the existing instances again, and applyTransform and blending need nothing
// because drawScene reads them afresh. The others reload the file, and so does null, which equals
// none of the addresses.
void KymSceneNode::staticPropChanged(StaticProperty* property) {
    if (property == &materialMap() || property == &flag<KymSceneNodeSlots::applyMaterial>())
        dirty_ = true;
    else if (property == &flag<KymSceneNodeSlots::ownRange>())
        evaluateAnimation();
    else if (property != &flag<KymSceneNodeSlots::applyTransform>() && property != &blending())
        reload();
}

void KymSceneNode::reload() {
    // The old instances go before the load, so a file that fails leaves the node empty instead of
    // showing the previous scene.
    instances_.clear();
    // Range addresses of the old scene may come back in the new one.
    programs_.clear();
    const Kym::ScenePtr scene = Kym::loadKymLogged(file().path());
    if (!scene)
        return;
    const std::uint32_t mask = layers().mask();
    for (const auto& mesh : scene->meshes) {
        // One common layer is enough: a mesh with layers 6 passes mask 2 (6 & 2 = 2) and is left
        // out by mask 1 (6 & 1 = 0).
        if ((mesh->layers & mask) != 0)
            instances_.push_back(std::make_unique<Kym::MeshInstance>(scene, mesh.get()));
    }
    evaluateAnimation();
    // The new instances have not been through createResources, so it runs again if the node
    // already holds its resources.
    if (hasResources())
        createResources();
    dirty_ = true;
}

void KymSceneNode::evaluateAnimation() {
    if (instances_.empty())
        return;
    const double t = time().value();
    // Here the same fraction is applied to each mesh's own keys, so meshes with different ranges
    // reach different frames. The other way works out one frame and shares it, which keeps the
    // meshes in step.
    if (flag<KymSceneNodeSlots::ownRange>().value()) {
        for (auto& instance : instances_)
            instance->evaluateNormalized(t);
        return;
    }
    // reload makes all instances from one scene, so the first one can answer for the rest.
    const Kym::ScenePtr& scene = instances_.front()->reference().scene();
    if (!scene)
        return;
    const double frame = scene->segmentFrame(segment().value(), t);
    for (auto& instance : instances_)
        instance->evaluateAtFrame(frame);
}

Kym::RangeShaderSources KymSceneNode::sources() {
    return {typedInput<KymSceneNodeSlots::shaders>(), &materialMap()};
}

Kym::RangeDrawSwitches KymSceneNode::switches() {
    Kym::RangeDrawSwitches result;
    result.applyMaterial = flag<KymSceneNodeSlots::applyMaterial>().value();
    result.skinning = flag<KymSceneNodeSlots::skinning>().value();
    result.cull = flag<KymSceneNodeSlots::cull>().value();
    result.drawSkeleton = flag<KymSceneNodeSlots::drawSkeleton>().value();
    return result;
}

void KymSceneNode::drawScene(SceneState& state) {
    if ((state.mode & SceneState::InitPass) != 0) {
        programs_.rebuild(instances_, sources(), switches(), state, true);
        dirty_ = false;
        return;
    }
    const std::int32_t blend = blending().value();
    // This exit comes before the change flags are cleared, so pending changes wait for a pass that
    // does draw the node.
    if ((state.mode & Kym::shadowPasses) != 0 && blend != 0)
        return;
    if (instances_.empty())
        return;
    if (propsChanged()) {
        evaluateAnimation();
        setPropsChanged(false);
    }
    programs_.update(instances_, sources(), switches(), state, inputsChanged() || dirty_);
    // Cleared once handed over, so a change is reported to programs_ in one pass and not again in
    // the following ones.
    dirty_ = false;
    setInputsChanged(false);

    const Kym::RangeDrawingState saved;
    bool manageCulling = true;
    // applyNodeBlending stands last because it is a call with effects: a pass without the colour
    // bit, or an environment pass with opaqueInEnvironment set, stops before it. When it answers
    // true, the cull-face state at that moment decides whether culling is managed; in the other
    // cases manageCulling stays true.
    if ((state.mode & SceneState::NormalPass) != 0 &&
        !(state.environmentPass != 0 && flag<KymSceneNodeSlots::opaqueInEnvironment>().value()) &&
        Kym::applyNodeBlending(blend))
        manageCulling = glStateCache.isCullFaceEnabled();
    const Kym::RangeShaderSources shaderSources = sources();
    const Kym::RangeDrawSwitches drawSwitches = switches();
    const bool placed = flag<KymSceneNodeSlots::applyTransform>().value();
    for (const auto& instance : instances_) {
        Matrix4 model;
        // Without placement drawInstance receives null, not an identity matrix.
        if (placed) {
            const Kym::ObjectRef& object = instance->reference();
            model = objectMatrix(object.location(), object.rotation(), object.scale());
        }
        programs_.drawInstance(*instance, shaderSources, drawSwitches, state,
                               placed ? &model : nullptr, manageCulling);
    }
}

void registerKymSceneNode(NodeRegistry& registry) {
    registerNodeClasses<KymSceneNode>(registry);
    listInEmptyCategory<KymSceneNode>(registry);
}

} // namespace Kyed::Effect
