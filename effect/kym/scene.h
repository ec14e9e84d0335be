#pragma once
// A model scene as read from one .kym file, shared through ScenePtr (to const) by every node that
// names the file. Its materials can be changed after loading through changeableMaterial.

#include "effect/kym/material.h"
#include "effect/kym/records.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Kyed {
class DemoReader;
}

namespace Kyed::Effect::Kym {

class LoadGraphics;
class Scene;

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
