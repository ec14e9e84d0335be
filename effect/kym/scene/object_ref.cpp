/*
 * Binds references to records of a scene and steps their animated channels. Evaluating and reading
 * are separate: the evaluate methods bring channels_ to a frame, and location, rotation, scale and
 * matrix then read it without a time of their own, so evaluation comes first. A camera instance
 * pairs the camera's reference with one to its track target and steps both together.
 */
#include "effect/kym/scene/object_ref.h"

#include "effect/core/math/object_matrix.h"

namespace Kyed::Effect::Kym {

// Linear over the key range and not clamped: with keys from 10 to 50, t = 0.25 gives 10 + 40 *
// 0.25 = 20, and t = 1.5 gives 70, past the last key.
double normalizedFrame(const Object& object, double t) {
    const auto first = static_cast<double>(object.firstFrame);
    const auto last = static_cast<double>(object.lastFrame);
    return first + (last - first) * t;
}

// Takes an object of any kind, not only a mesh; bindByName and the camera's target rely on that. A
// null scene or object clears the reference, so scene_ and object_ are set together or not at all.
void ObjectRef::bindMesh(ScenePtr scene, const Object* object) {
    if (!scene || object == nullptr)
        return clear();
    scene_ = std::move(scene);
    object_ = object;
    channels_.bind(&object->curves);
}

void ObjectRef::bindByName(ScenePtr scene, const std::string& name) {
    const Object* object = scene ? scene->findObjectByName(name) : nullptr;
    bindMesh(std::move(scene), object);
}

void ObjectRef::clear() {
    scene_.reset();
    object_ = nullptr;
    channels_.bind(nullptr);
}

bool ObjectRef::evaluateAtFrame(double frame) {
    return channels_.evaluate(frame);
}

bool ObjectRef::evaluate(int segment, double t) {
    if (!scene_)
        return false;
    return evaluateAtFrame(scene_->segmentFrame(segment, t));
}

bool ObjectRef::evaluateNormalized(double t) {
    if (object_ == nullptr)
        return false;
    return evaluateAtFrame(normalizedFrame(*object_, t));
}

// Unbound: no move, no turn, unit scale.
Vector3 ObjectRef::location() const {
    return object_ != nullptr ? channels_.location(object_->location) : Vector3{0, 0, 0};
}

Vector3 ObjectRef::rotation() const {
    return object_ != nullptr ? channels_.rotation(object_->rotation) : Vector3{0, 0, 0};
}

Vector3 ObjectRef::scale() const {
    return object_ != nullptr ? channels_.scale(object_->size) : Vector3{1, 1, 1};
}

Matrix4 ObjectRef::matrix() const {
    return objectMatrix(location(), rotation(), scale());
}

namespace {

// The unnamed pointer serves only to pick the overload by record type; its value is never read.
const Lamp* findByName(const Scene& scene, const std::string& name, const Lamp*) {
    return scene.findLampByName(name);
}
const Curve* findByName(const Scene& scene, const std::string& name, const Curve*) {
    return scene.findCurveByName(name);
}
const Camera* findByName(const Scene& scene, const std::string& name, const Camera*) {
    return scene.findCameraByName(name);
}

} // namespace

template <class Record>
void RecordRef<Record>::bindByName(ScenePtr scene, const std::string& name) {
    const Record* record =
        scene ? findByName(*scene, name, static_cast<const Record*>(nullptr)) : nullptr;
    bind(std::move(scene), record);
}

// The template's body is visible in this source file alone, so another record type needs its own
// findByName overload and an instantiation here.
template class RecordRef<Lamp>;
template class RecordRef<Curve>;
template class RecordRef<Camera>;

void CameraInstance::bindByName(const ScenePtr& scene, const std::string& name) {
    bind(scene, scene ? scene->findCameraByName(name) : nullptr);
}

void CameraInstance::bind(const ScenePtr& scene, const Camera* camera) {
    camera_.bind(scene, camera);
    // bound() is tested first because camera may be null. The else branch drops the target of an
    // earlier camera.
    if (camera_.bound() && camera->trackTarget != nullptr)
        target_.bindMesh(scene, camera->trackTarget);
    else
        target_.clear();
}

void CameraInstance::clear() {
    camera_.clear();
    target_.clear();
}

// Unbound, it gives the fovy of a default-constructed Camera.
float CameraInstance::lens() const {
    const Camera* bound = camera();
    return bound != nullptr ? camera_.channels().value(Channel::lens, bound->fovy) : Camera().fovy;
}

bool CameraInstance::evaluateAtFrame(double frame) {
    // Both are stepped, but the result speaks for the camera's channels alone.
    target_.evaluateAtFrame(frame);
    return camera_.evaluateAtFrame(frame);
}

bool CameraInstance::evaluate(int segment, double t) {
    target_.evaluate(segment, t);
    return camera_.evaluate(segment, t);
}

bool CameraInstance::evaluateNormalized(double t) {
    if (!camera_.bound())
        return false;
    // The camera's key range sets the frame for the target too: with camera keys from 0 to 100, t
    // = 0.5 puts both at frame 50, whatever the target's own range.
    return evaluateAtFrame(normalizedFrame(*camera(), t));
}

} // namespace Kyed::Effect::Kym
