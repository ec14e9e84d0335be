#pragma once
// References from a node to one object of a shared scene, with the current values of the object's
// animated channels: ObjectRef (any object), LampInstance and CurveInstance (bound by name among
// the lamps or curves), and CameraInstance (a camera and the object it tracks). A bound reference
// keeps its scene alive. Main thread only.

#include "effect/core/math/matrix4.h"
#include "effect/kym/file/channel_map.h"
#include "effect/kym/file/scene.h"

#include <string>

namespace Kyed::Effect::Kym {

// The frame at t of the object's own key range: firstFrame + (lastFrame - firstFrame) t.
double normalizedFrame(const Object& object, double t);

class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(ScenePtr scene, const std::string& name) { bindByName(std::move(scene), name); }
    ObjectRef(ScenePtr scene, const Object* object) { bindMesh(std::move(scene), object); }

    // Binds to the object (of any kind); clears when the scene or the object is null. The channel
    // values are 0 until the first evaluation.
    void bindMesh(ScenePtr scene, const Object* object);
    // Binds to Scene::findObjectByName; clears when there is none.
    void bindByName(ScenePtr scene, const std::string& name);
    void clear();

    const ScenePtr& scene() const { return scene_; }
    const Object* object() const { return object_; }
    bool bound() const { return object_ != nullptr; }
    const ChannelMap& channels() const { return channels_; }

    // The channels at the frame; true when a value changed. An unbound reference changes nothing.
    bool evaluateAtFrame(double frame);
    // At Scene::segmentFrame (segment, t); false when unbound.
    bool evaluate(int segment, double t);
    // At t of the object's own key range (firstFrame to lastFrame); false when unbound.
    bool evaluateNormalized(double t);

    // The animated transform, the object's rest values standing in for channels without curves;
    // unbound: no move, no turn, unit scale.
    Vector3 location() const;
    Vector3 rotation() const; // degrees about x, y, z
    Vector3 scale() const;
    // T x Rz x Ry x Rx x S of the three.
    Matrix4 matrix() const;

private:
    ScenePtr scene_;
    const Object* object_ = nullptr;
    ChannelMap channels_;
};

// A reference bound by name among one kind of record.
template <class Record> class RecordRef : public ObjectRef {
public:
    RecordRef() = default;
    RecordRef(ScenePtr scene, const std::string& name) { bindByName(std::move(scene), name); }
    RecordRef(ScenePtr scene, const Record* record) { bind(std::move(scene), record); }

    // The first record of the kind with that name; clears when there is none.
    void bindByName(ScenePtr scene, const std::string& name);
    void bind(ScenePtr scene, const Record* record) { bindMesh(std::move(scene), record); }

    const Record* record() const { return static_cast<const Record*>(object()); }
};

using LampInstance = RecordRef<Lamp>;
using CurveInstance = RecordRef<Curve>;

extern template class RecordRef<Lamp>;
extern template class RecordRef<Curve>;
extern template class RecordRef<Camera>;

class CameraInstance {
public:
    CameraInstance() = default;
    CameraInstance(ScenePtr scene, const std::string& name) { bindByName(std::move(scene), name); }
    CameraInstance(ScenePtr scene, const Camera* camera) { bind(std::move(scene), camera); }

    // The first camera of that name, or none; the target follows the camera's trackTarget.
    void bindByName(const ScenePtr& scene, const std::string& name);
    void bind(const ScenePtr& scene, const Camera* camera);
    void clear();

    const Camera* camera() const { return camera_.record(); }
    const ObjectRef& cameraRef() const { return camera_; }
    // The tracked object; unbound when the camera tracks nothing.
    const ObjectRef& target() const { return target_; }

    // The "Lens" channel, fovy at rest; 60 when unbound.
    float lens() const;

    // The target's channels, then the camera's; the camera's change flag.
    bool evaluateAtFrame(double frame);
    bool evaluate(int segment, double t);
    // Over the camera's own key range.
    bool evaluateNormalized(double t);

private:
    RecordRef<Camera> camera_;
    ObjectRef target_;
};

} // namespace Kyed::Effect::Kym
