#include "effect/kym/file/scene_cache.h"

#include <functional>
#include <unordered_map>

namespace Kyed::Effect::Kym::SceneCache {

namespace {

// Keys view the path held by the scene's own key, which lives as long as the entry.
struct KeyView {
    std::string_view path;
    std::int64_t modified;

    bool operator==(const KeyView& other) const {
        return modified == other.modified && path == other.path;
    }
};

struct KeyViewHash {
    std::size_t operator()(const KeyView& key) const {
        const std::size_t h = std::hash<std::string_view>{}(key.path);
        return h ^ (std::hash<std::int64_t>{}(key.modified) + 0x9e3779b97f4a7c15u + (h << 6) + (h >> 2));
    }
};

using Map = std::unordered_map<KeyView, const Scene*, KeyViewHash>;

Map& entries() {
    // Never destroyed: scenes held by other statics are released after this function's statics.
    static Map* const map = new Map(10);
    return *map;
}

KeyView viewOf(const Scene& scene) {
    return {scene.cacheKey()->path, scene.cacheKey()->modified};
}

} // namespace

const Scene* find(std::string_view path, std::int64_t modified) {
    const Map& map = entries();
    const auto found = map.find(KeyView{path, modified});
    return found == map.end() ? nullptr : found->second;
}

void insert(const Scene& scene) {
    if (!scene.cacheKey())
        return;
    Map& map = entries();
    const KeyView key = viewOf(scene);
    map.erase(key); // the old entry's view must not outlive its scene's key
    map.emplace(key, &scene);
}

void remove(const Scene& scene) {
    if (!scene.cacheKey())
        return;
    Map& map = entries();
    const auto found = map.find(viewOf(scene));
    if (found != map.end() && found->second == &scene)
        map.erase(found);
}

std::size_t size() {
    return entries().size();
}

} // namespace Kyed::Effect::Kym::SceneCache
