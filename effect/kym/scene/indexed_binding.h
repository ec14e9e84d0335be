#pragma once
// How a model node holds the object it picks by index: the object at a wrapped index among a
// scene's objects of one kind on the node's layers (Scene::findCamera, findObject, findMesh),
// bound in a camera instance or an object reference that keeps the scene alive. Binding again to
// the object already bound keeps the reference and its channel values; the caller evaluates the
// channels after each step. Main thread only.

#include "effect/kym/file/scene.h"
#include "effect/kym/scene/kym_loading.h"
#include "effect/kym/scene/object_ref.h"

#include <cstdint>
#include <set>
#include <string>

namespace Kyed::Effect::Kym {

namespace Detail {

inline const Object* boundObject(const CameraInstance& camera) {
    return camera.camera();
}
inline const Object* boundObject(const ObjectRef& object) {
    return object.object();
}
inline const ScenePtr& boundScene(const CameraInstance& camera) {
    return camera.cameraRef().scene();
}
inline const ScenePtr& boundScene(const ObjectRef& object) {
    return object.scene();
}
inline void bindObject(CameraInstance& camera, const ScenePtr& scene, const Camera* record) {
    camera.bind(scene, record);
}
inline void bindObject(ObjectRef& object, const ScenePtr& scene, const Object* record) {
    object.bindMesh(scene, record);
}

} // namespace Detail

// Instance is CameraInstance or ObjectRef; find the query of the kind Record.
template <class Instance, class Record,
          const Record* (Scene::*find)(int index, std::uint32_t layers) const>
class IndexedBinding {
public:
    const Instance& instance() const { return instance_; }
    Instance& instance() { return instance_; }
    const Record* record() const {
        return static_cast<const Record*>(Detail::boundObject(instance_));
    }
    bool bound() const { return record() != nullptr; }
    const ScenePtr& scene() const { return Detail::boundScene(instance_); }

    // Adds the node's path (also when empty) and, while bound, the files of the bound scene.
    void collectFiles(const std::string& path, std::set<std::string>& files) const {
        files.insert(path);
        if (scene())
            scene()->collectFiles(files);
    }

    // Binds the object at index in scene, or, with no scene, in the scene of the current binding
    // (nothing when unbound); none there unbinds.
    void bind(const ScenePtr& scene, std::int32_t index, std::uint32_t layers) {
        const ScenePtr& in = scene ? scene : this->scene();
        if (!in)
            return;
        const Record* found = ((*in).*find)(index, layers);
        if (found == record())
            return;
        if (found != nullptr)
            Detail::bindObject(instance_, in, found);
        else
            instance_.clear();
    }

    // Unbinds, then loads the file (an empty path loads nothing; a failure is logged) and binds
    // the object at index in it.
    void reload(const std::string& path, std::int32_t index, std::uint32_t layers) {
        instance_.clear();
        if (const ScenePtr loaded = loadKymLogged(path))
            bind(loaded, index, layers);
    }

    // Before a use: an index other than the last one used binds in the bound scene, which cannot
    // bind an unbound node again.
    void prepare(std::int32_t index, std::uint32_t layers) {
        if (index == lastIndex_)
            return;
        bind(nullptr, index, layers);
        lastIndex_ = index;
    }

private:
    Instance instance_;
    std::int32_t lastIndex_ = 0;
};

using CameraBinding = IndexedBinding<CameraInstance, Camera, &Scene::findCamera>;
// Objects of every kind: meshes, then lamps, cameras and curves.
using ObjectBinding = IndexedBinding<ObjectRef, Object, &Scene::findObject>;
using MeshBinding = IndexedBinding<ObjectRef, Mesh, &Scene::findMesh>;

} // namespace Kyed::Effect::Kym
