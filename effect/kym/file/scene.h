#pragma once
// A model scene as read from one .kym file, shared through ScenePtr (to const) by every node that
// names the file. Its materials can be changed after loading through changeableMaterial.

#include "effect/kym/file/material.h"
#include "effect/kym/file/records.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Kyed {
class DemoReader;
}

namespace Kyed::Effect::Kym {

class LoadGraphics;
class Scene;

// A layer mask with all 20 layer bits selects every object, whatever its layers word.
constexpr std::uint32_t allLayers = 0xFFFFF;

using ScenePtr = std::shared_ptr<const Scene>;

class Scene : public std::enable_shared_from_this<Scene> {
public:
    // What a cached scene is known by: the path as given to the loader and the modification time
    // its file system reported.
    struct CacheKey {
        std::string path;
        std::int64_t modified = 0;

        bool operator==(const CacheKey& other) const {
            return modified == other.modified && path == other.path;
        }
        bool operator!=(const CacheKey& other) const { return !(*this == other); }
    };

    explicit Scene(const CacheKey& key);
    // Removes the scene's cache entry before its records go.
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Copy of the load key; absent for a scene that was never meant for the cache.
    const std::optional<CacheKey>& cacheKey() const { return cacheKey_; }

    std::string name;
    std::vector<std::unique_ptr<Camera>> cameras;
    std::vector<std::unique_ptr<Mesh>> meshes;
    std::vector<std::unique_ptr<Lamp>> lamps;
    std::vector<std::unique_ptr<Curve>> curves;
    std::vector<Marker> markers; // in file order
    const Camera* activeCamera = nullptr;
    std::int64_t animStart = 0;
    std::int64_t animEnd = 1;
    float fps = 30;

    const std::vector<std::unique_ptr<Material>>& materials() const { return materials_; }
    // The material, open to the material modifiers: values written are seen by every holder.
    Material& changeableMaterial(std::size_t index) const { return *materials_[index]; }

    // ---- Queries (read-only). By name: the first record of that whole name, or null. By index
    // within a layer selection: an object is selected when its layers & mask is not 0, and a
    // mask with all 20 low bits set selects every object; the index wraps over the selected
    // objects (-1 is the last), and null means none is selected. ----

    // Meshes, then cameras, lamps and curves.
    const Object* findObjectByName(const std::string& name) const;
    const Mesh* findMeshByName(const std::string& name) const;
    const Camera* findCameraByName(const std::string& name) const;
    const Lamp* findLampByName(const std::string& name) const;
    const Curve* findCurveByName(const std::string& name) const;
    const Material* findMaterialByName(const std::string& name) const;

    // Meshes, then lamps, cameras and curves (lamps before cameras).
    const Object* findObject(int index, std::uint32_t layers) const;
    const Mesh* findMesh(int index, std::uint32_t layers) const;
    const Camera* findCamera(int index, std::uint32_t layers) const;
    const Lamp* findLamp(int index, std::uint32_t layers) const;
    const Curve* findCurve(int index, std::uint32_t layers) const;
    // The material at the wrapped index; null when there is none.
    const Material* findMaterial(int index) const;
    // The same material, open to the material modifiers.
    Material* findChangeableMaterial(int index) const;

    // The frame at t (not clamped) in a segment of the timeline: segment 0 is animStart to
    // animEnd; with markers, 1 runs from animStart to marker 0, the middle segments between the
    // marker pairs (1, 2), (3, 4) ..., and the last from the last marker to animEnd. The segment
    // number wraps over the segments.
    double segmentFrame(int segment, double t) const;

    // Adds the texture files of every mesh, then the files of every material.
    void collectFiles(std::set<std::string>& files) const;
    // The path of the cache key; "" without one.
    const std::string& fileName() const;

    // The scene section that follows the "scene" keyword, into a new scene carrying a copy of the
    // key. basePath prefixes every file name the scene refers to; graphics does the GL work.
    static ScenePtr deserialize(DemoReader& reader, const CacheKey& key,
                                const std::string& basePath, LoadGraphics& graphics);

private:
    friend class SceneReader;

    std::optional<CacheKey> cacheKey_;
    std::vector<std::unique_ptr<Material>> materials_;
};

} // namespace Kyed::Effect::Kym
