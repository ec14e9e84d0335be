/*
 * Reads one scene section into a new scene: a loop takes a keyword, lets the matching record type
 * or helper consume its data, and stores the result until the end keyword. Order within the
 * section matters, because names are resolved while reading. Lamps, shaders and materials are
 * entered in the load context for the records that follow, and a track or the active camera finds
 * only what has already been read. The scene's destructor also takes its entry out of the scene
 * cache.
 */
#include "effect/kym/file/scene.h"

#include "base/demo_reader.h"
#include "effect/core/graph/record_limits.h"
#include "effect/kym/file/kym_keywords.h"
#include "effect/kym/file/kym_messages.h"
#include "effect/kym/file/load_context.h"
#include "effect/kym/file/load_graphics.h"
#include "effect/kym/file/read_values.h"
#include "effect/kym/file/scene_cache.h"
#include "gfx/binding/gl_api.h"

#include <unordered_map>

namespace Kyed::Effect::Kym {

Scene::Scene(const CacheKey& key) : cacheKey_(key) {}

Scene::~Scene() {
    // This runs before the members are destroyed, so the path in the cache key, which the map
    // entry only views, is still alive for the lookup. A newer scene entered under an equal key
    // keeps its entry, since remove compares the scene's address too.
    SceneCache::remove(*this);
}

// Reads one scene section.
class SceneReader {
public:
    SceneReader(DemoReader& reader, const Scene::CacheKey& key, const std::string& basePath,
                LoadGraphics& graphics)
        : reader_(reader), scene_(std::make_shared<Scene>(key)), context_(graphics, basePath) {}

    ScenePtr read() {
        Scene& scene = *scene_;
        scene.name = readWord(reader_);
        for (std::string keyword = readWord(reader_);; keyword = readWord(reader_)) {
            if (keyword == Keyword::mesh) {
                scene.meshes.push_back(Mesh::deserialize(reader_, context_));
            } else if (keyword == Keyword::camera) {
                scene.cameras.push_back(Camera::deserialize(reader_));
            } else if (keyword == Keyword::lamp) {
                scene.lamps.push_back(Lamp::deserialize(reader_));
                const Lamp* lamp = scene.lamps.back().get();
                // The raw pointer stays valid while scene.lamps grows, because each lamp is its
                // own allocation. For lamps of equal name the last one read wins here, whereas
                // findLampByName returns the first.
                context_.lamps[lamp->name] = lamp;
            } else if (keyword == Keyword::curve) {
                scene.curves.push_back(Curve::deserialize(reader_));
            } else if (keyword == Keyword::track) {
                readTrack();
            } else if (keyword == Keyword::vertexShaders) {
                readShaders(GL_VERTEX_SHADER, context_.vertexShaders);
            } else if (keyword == Keyword::fragmentShaders) {
                readShaders(GL_FRAGMENT_SHADER, context_.fragmentShaders);
            } else if (keyword == Keyword::materials) {
                readMaterials();
            } else if (keyword == Keyword::markers) {
                readMarkers();
            } else if (keyword == Keyword::animBounds) {
                scene.animStart = readScalar<std::uint32_t>(reader_);
                scene.animEnd = readScalar<std::uint32_t>(reader_);
            } else if (keyword == Keyword::fps) {
                scene.fps = readScalar<float>(reader_);
            } else if (keyword == Keyword::activeCamera) {
                // Looked up at once, so the camera's record must come earlier in the section;
                // otherwise the pointer becomes null.
                scene.activeCamera = scene.findCameraByName(readWord(reader_));
            } else if (keyword == Keyword::end) {
                break;
            } else {
                fail(Message::unknownCommand, {Reader::scene, keyword});
            }
        }
        return scene_;
    }

private:
    // Both names are read before any lookup, so the reader stands at the next keyword even when
    // the track is dropped. A track is dropped without a message when its camera or target has not
    // been read yet, or when the camera would track itself.
    void readTrack() {
        const std::string cameraName = readWord(reader_);
        const std::string targetName = readWord(reader_);
        const Scene& scene = *scene_;
        Camera* camera = nullptr;
        // The list is searched here because findCameraByName returns a const camera, and
        // trackTarget has to be written.
        for (const auto& candidate : scene.cameras) {
            if (candidate->name == cameraName) {
                camera = candidate.get();
                break;
            }
        }
        const Object* target = scene.findObjectByName(targetName);
        if (camera != nullptr && target != nullptr && target != camera)
            camera->trackTarget = target;
    }

    void readShaders(std::uint32_t type,
                     std::unordered_map<std::string, std::shared_ptr<Ky::Shader>>& shaders) {
        const auto count = readScalar<std::uint32_t>(reader_);
        for (std::uint32_t i = 0; i < count; ++i) {
            std::string name = readWord(reader_);
            const std::string source = readWord(reader_);
            // A later shader of the same name and type replaces the earlier one in the context.
            shaders[std::move(name)] = context_.graphics.compileShader(type, source);
        }
    }

    void readMaterials() {
        auto& materials = scene_->materials_;
        const auto count = readScalar<std::uint32_t>(reader_);
        reserveForRecord(materials, count);
        for (std::uint32_t i = 0; i < count; ++i)
            materials.push_back(Material::deserialize(reader_, context_));
        // The context gets the address of the vector, not of its elements, so it stays right if a
        // further materials section makes the vector grow.
        context_.materials = &materials;
    }

    void readMarkers() {
        auto& markers = scene_->markers;
        const auto count = readScalar<std::uint32_t>(reader_);
        reserveForRecord(markers, count);
        for (std::uint32_t i = 0; i < count; ++i) {
            Marker marker;
            marker.frame = readScalar<std::int32_t>(reader_);
            marker.name = readWord(reader_);
            markers.push_back(std::move(marker));
        }
    }

    DemoReader& reader_;
    std::shared_ptr<Scene> scene_;
    // Declared after scene_ and so destroyed before it: the context holds raw pointers to the
    // scene's lamps and materials.
    LoadContext context_;
};

ScenePtr Scene::deserialize(DemoReader& reader, const CacheKey& key, const std::string& basePath,
                            LoadGraphics& graphics) {
    return SceneReader(reader, key, basePath, graphics).read();
}

} // namespace Kyed::Effect::Kym
