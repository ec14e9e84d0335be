/*
 * Turns a path into a shared scene. A cache hit on name and modification time returns at once;
 * otherwise the magic picks text or binary, the first word must be the scene keyword, and
 * Scene::deserialize reads on from there. A scene enters the cache only after it was read without
 * an error, so a failed load adds no entry.
 */
#include "effect/kym/file/load_kym.h"

#include "base/demo_reader.h"
#include "base/file_system.h"
#include "effect/kym/file/kym_keywords.h"
#include "effect/kym/file/kym_messages.h"
#include "effect/kym/file/load_graphics.h"
#include "effect/kym/file/read_values.h"
#include "effect/kym/file/scene_cache.h"

#include <cstring>

namespace Kyed::Effect::Kym {

ScenePtr loadKym(const char* path, Kyen::FileSystem& fs) {
    GlLoadGraphics graphics;
    return loadKym(path, fs, graphics);
}

ScenePtr loadKym(const char* path, Kyen::FileSystem& fs, LoadGraphics& graphics) {
    const char* name = path != nullptr ? path : "";
    // Taken before the file is opened: if the file changes in between, the scene is stored under
    // the older time, and a call that sees the newer time reads it again.
    const std::int64_t modified = fs.modifiedTime(name);
    if (const Scene* cached = SceneCache::find(name, modified))
        return cached->shared_from_this();
    const std::unique_ptr<std::istream> stream = fs.openRead(name, nullptr);
    if (!stream)
        throw std::runtime_error(Message::fileOpenFailed);
    char magic[Magic::size] = {};
    stream->read(magic, Magic::size);
    bool textMode = false;
    if (stream->gcount() == Magic::size && std::memcmp(magic, Magic::text, Magic::size) == 0)
        textMode = true;
    else if (stream->gcount() != Magic::size || std::memcmp(magic, Magic::binary, Magic::size) != 0)
        throw std::runtime_error(Message::incorrectMagic);
    const Scene::CacheKey key{name, modified};
    const std::string basePath = kymBasePath(key.path);
    DemoReader reader(*stream, basePath, 1);
    reader.setObjectIds(true);
    reader.setTextMode(textMode);
    ScenePtr scene;
    // Errors from here on pass through the reader's rethrowWithPlace(); the open and magic errors
    // above do not.
    try {
        const std::string command = readWord(reader);
        if (command != Keyword::scene)
            fail(Message::unknownCommand, {Reader::loadKym, command});
        scene = Scene::deserialize(reader, key, basePath, graphics);
    } catch (...) {
        reader.rethrowWithPlace();
    }
    SceneCache::insert(*scene);
    return scene;
}

std::string kymBasePath(const std::string& path) {
    // A '/' anywhere wins over a later '\': "a/b\c.kym" gives "a/", not "a/b\".
    std::size_t cut = path.rfind('/');
    if (cut == std::string::npos)
        cut = path.rfind('\\');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

} // namespace Kyed::Effect::Kym
