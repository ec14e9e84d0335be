#pragma once
// The process-wide scene cache: every loaded scene by its key, held weakly (a plain pointer that
// the scene removes when it is destroyed). It is made on first use and never destroyed, so a scene
// released during exit still finds it. Main thread only.

#include "effect/kym/file/scene.h"

#include <cstdint>
#include <string_view>

namespace Kyed::Effect::Kym::SceneCache {

// The scene cached under (path, modified), or null. Reads nothing and allocates nothing.
const Scene* find(std::string_view path, std::int64_t modified);
// Enters the scene under its own key (replacing an entry with an equal key).
void insert(const Scene& scene);
// Removes the entry of the scene's key when it is this scene's.
void remove(const Scene& scene);
// The number of entries.
std::size_t size();

} // namespace Kyed::Effect::Kym::SceneCache
