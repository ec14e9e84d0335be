// The read-only queries of a scene and of its meshes: records by name, by index within a layer
// selection or by role of a texture layer, frames of timeline segments, and the files a scene
// depends on.

#include "effect/core/util/signed_modulo.h"
#include "effect/kym/file/scene.h"

#include <algorithm>
#include <climits>

namespace Kyed::Effect::Kym {

namespace {

template <class Record> using Records = std::vector<std::unique_ptr<Record>>;

template <class Record>
const Record* firstNamed(const Records<Record>& records, const std::string& name) {
    for (const auto& record : records) {
        if (record->name == name)
            return record.get();
    }
    return nullptr;
}


// The full mask is tested first so that it also selects objects the bit test would miss: layers 0,
// or 0x100000 against the mask 0xFFFFF, give 0 in the AND. A mask of 0 selects nothing.
bool selects(std::uint32_t mask, const Object& object) {
    return (mask & allLayers) == allLayers || (object.layers & mask) != 0;
}

// The count has to agree with selects, because positions wrapped by it are then walked by
// selectedAt. The full mask selects every record, so the size of the list will do.
template <class Record>
std::size_t selectedCount(const Records<Record>& records, std::uint32_t mask) {
    if ((mask & allLayers) == allLayers)
        return records.size();
    return static_cast<std::size_t>(
        std::count_if(records.begin(), records.end(),
                      [mask](const auto& record) { return selects(mask, *record); }));
}

// The k-th selected record of the list; otherwise null with k lowered by the list's selected
// records, so that the search goes on in the next list.
template <class Record>
const Record* selectedAt(const Records<Record>& records, std::uint32_t mask, std::size_t& k) {
    for (const auto& record : records) {
        if (!selects(mask, *record))
            continue;
        // k is the number of selected records still to skip, so it is tested before it is lowered.
        // With k = 2 and two selected records the loop ends with k = 0, and the next list gives
        // its first selected record.
        if (k == 0)
            return record.get();
        --k;
    }
    return nullptr;
}

// The wrapped position of index among count entries.
std::size_t wrapped(int index, std::size_t count) {
    // The count is limited to what the 32-bit modulo can take. It must not be 0, which the callers
    // rule out first. Among 5 entries, index 7 gives 2 and -1 gives 4.
    const auto n = static_cast<std::int32_t>(std::min<std::size_t>(count, INT32_MAX));
    return static_cast<std::size_t>(signedModulo(index, n));
}

// Walks the list twice: once to count the selected records, so that the index can be wrapped, and
// once to reach the wrapped position.
template <class Record>
const Record* selectedRecord(const Records<Record>& records, int index, std::uint32_t mask) {
    const std::size_t count = selectedCount(records, mask);
    if (count == 0)
        return nullptr;
    std::size_t k = wrapped(index, count);
    return selectedAt(records, mask, k);
}

} // namespace

const Object* Scene::findObjectByName(const std::string& name) const {
    if (const Object* mesh = firstNamed(meshes, name))
        return mesh;
    if (const Object* camera = firstNamed(cameras, name))
        return camera;
    if (const Object* lamp = firstNamed(lamps, name))
        return lamp;
    return firstNamed(curves, name);
}

const Mesh* Scene::findMeshByName(const std::string& name) const {
    return firstNamed(meshes, name);
}

const Camera* Scene::findCameraByName(const std::string& name) const {
    return firstNamed(cameras, name);
}

const Lamp* Scene::findLampByName(const std::string& name) const {
    return firstNamed(lamps, name);
}

const Curve* Scene::findCurveByName(const std::string& name) const {
    return firstNamed(curves, name);
}

const Material* Scene::findMaterialByName(const std::string& name) const {
    for (const auto& material : materials_) {
        if (material->name() == name)
            return material.get();
    }
    return nullptr;
}

// Treats the four lists as one long list, with k as the position in it. Each selectedAt that finds
// nothing lowers k by its list's selected records, so the order of the searches fixes the
// numbering. With two meshes, one lamp and one camera selected, index -1 wraps to 3; the meshes
// lower it to 1, the lamp to 0, and the camera is returned.
const Object* Scene::findObject(int index, std::uint32_t layers) const {
    const std::size_t count = selectedCount(meshes, layers) + selectedCount(lamps, layers) +
                              selectedCount(cameras, layers) + selectedCount(curves, layers);
    if (count == 0)
        return nullptr;
    std::size_t k = wrapped(index, count);
    if (const Object* mesh = selectedAt(meshes, layers, k))
        return mesh;
    if (const Object* lamp = selectedAt(lamps, layers, k))
        return lamp;
    if (const Object* camera = selectedAt(cameras, layers, k))
        return camera;
    return selectedAt(curves, layers, k);
}

const Mesh* Scene::findMesh(int index, std::uint32_t layers) const {
    return selectedRecord(meshes, index, layers);
}

const Camera* Scene::findCamera(int index, std::uint32_t layers) const {
    return selectedRecord(cameras, index, layers);
}

const Lamp* Scene::findLamp(int index, std::uint32_t layers) const {
    return selectedRecord(lamps, index, layers);
}

const Curve* Scene::findCurve(int index, std::uint32_t layers) const {
    return selectedRecord(curves, index, layers);
}

const Material* Scene::findMaterial(int index) const {
    return findChangeableMaterial(index);
}

Material* Scene::findChangeableMaterial(int index) const {
    if (materials_.empty())
        return nullptr;
    // changeableMaterial does not check its index; the test for an empty list and the wrapping
    // keep it in range.
    return &changeableMaterial(wrapped(index, materials_.size()));
}

// Without markers the segment number is ignored and the whole timeline is used. With 5 markers
// there are (5 - 1) / 2 + 3 = 5 segments: 0 is the whole timeline, 1 ends at marker 0, 2 spans
// markers 1 to 2, 3 spans markers 3 to 4, and 4 starts at marker 4.
double Scene::segmentFrame(int segment, double t) const {
    double from = static_cast<double>(animStart);
    double to = static_cast<double>(animEnd);
    const std::size_t m = markers.size();
    if (m != 0) {
        const std::size_t count = (m - 1) / 2 + 3;
        const std::size_t s = wrapped(segment, count);
        if (s == 1) {
            to = markers[0].frame;
        } else if (s == count - 1) {
            from = markers[m - 1].frame;
        } else if (s >= 2) {
            from = markers[2 * s - 3].frame;
            to = markers[2 * s - 2].frame;
        }
    }
    // A t outside 0 to 1 extrapolates beyond the segment. From 10 to 50, t = 0.25 gives 20 and t =
    // 1.5 gives 70.
    return from + (to - from) * t;
}

void Scene::collectFiles(std::set<std::string>& files) const {
    for (const auto& mesh : meshes)
        mesh->collectFiles(files);
    for (const auto& material : materials_)
        material->collectFiles(files);
}

const std::string& Scene::fileName() const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string none;
    return cacheKey_ ? cacheKey_->path : none;
}

int Mesh::findLayer(std::int32_t kind) const {
    for (std::size_t i = 0; i < uvLayers.size(); ++i) {
        if (uvLayers[i].kind == kind)
            return static_cast<int>(i);
    }
    return -1;
}

// The lamp must match exactly, so a lamp without a layer of its own gives -1 even if a layer for
// all lamps exists; hasLightLayerFor accepts either.
int Mesh::findLightLayer(std::int32_t kind, const Lamp* lamp) const {
    for (std::size_t i = 0; i < uvLayers.size(); ++i) {
        if (uvLayers[i].kind == kind && uvLayers[i].lamp == lamp)
            return static_cast<int>(i);
    }
    return -1;
}

// Counts n down over the auxiliary layers but returns an index into uvLayers: for the kinds color,
// auxiliary, light, auxiliary, n = 1 gives 3. Only the order of the layers counts, not the text
// after "aux." in their names.
int Mesh::findAuxLayer(std::uint32_t n) const {
    for (std::size_t i = 0; i < uvLayers.size(); ++i) {
        if (uvLayers[i].kind != LayerKind::auxiliary)
            continue;
        if (n == 0)
            return static_cast<int>(i);
        --n;
    }
    return -1;
}

bool Mesh::hasLightLayerFor(const Lamp* lamp) const {
    return std::any_of(uvLayers.begin(), uvLayers.end(), [lamp](const UvLayer& layer) {
        return layer.kind == LayerKind::light && (layer.lamp == nullptr || layer.lamp == lamp);
    });
}

void Mesh::collectFiles(std::set<std::string>& files) const {
    for (const MeshTexture& texture : textures_)
        files.insert(texture.path);
}

} // namespace Kyed::Effect::Kym
