// Loads arbitrary bytes as a .kym model file. Input layout: byte 0, bit 0 poses a driver with
// usable sRGB textures (lamp and material colours are converted then); the rest is the file. The
// file is read from memory, the files it names from an empty file system, and the GL work goes to
// a stand-in that makes no GL objects. A file that loads must hold records that the
// drawing code can index without checks; a damaged one must end in an exception, never in a
// fault, a hang or an unbounded allocation. A scene that loads is then queried and instanced as
// the model nodes do: objects by index and layers, timeline segments, every mesh posed at a few
// frames with its skin matrices computed, and its vertex layout kept within the stride. When the
// corpus directory is empty, writer-made scenes in both encodings are put there first. An input
// leaves nothing behind: its scene leaves the scene cache when the last reference goes, so that
// every allocation it made is freed before the next one and a leak shows at that input.

#include "base/file_system.h"
#include "base/global_file_system.h"
#include "effect/kym/draw/mesh_attrib_provider.h"
#include "effect/kym/draw/mesh_layer_textures.h"
#include "effect/kym/file/load_graphics.h"
#include "effect/kym/file/load_kym.h"
#include "effect/kym/file/scene.h"
#include "effect/kym/scene/mesh_instance.h"
#include "effect/kym/scene/object_ref.h"
#include "gfx/binding/gl_features.h"
#include "gfx/binding/reference_driver.h"
#include "tests/effect/kym/kym_fixtures.h"
#include "tests/fuzz/corpus_directory.h"
#include "tests/support/one_file_system.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace {

namespace Kym = Kyed::Effect::Kym;

void require(bool condition) {
    if (!condition)
        __builtin_trap();
}

void checkBones(const std::vector<std::unique_ptr<Kym::Bone>>& bones, std::uint32_t boneCount) {
    for (const auto& bone : bones) {
        require(bone->index < 0 || static_cast<std::uint32_t>(bone->index) < boneCount);
        for (const auto& curve : bone->curves)
            require(curve->keyCount() > 0);
        checkBones(bone->children, boneCount);
    }
}

void checkCurves(const Kym::IpoCurves& curves) {
    for (const auto& curve : curves) {
        require(curve->keyCount() > 0);
        std::uint32_t hint = 0;
        for (double frame : {-1e9, -1.5, 0.0, 0.5, 7.0, 1e9})
            curve->evaluate(&hint, frame);
    }
}

// What the drawing code relies on in a loaded mesh.
void checkMesh(const Kym::Mesh& mesh, const Kym::Scene& scene) {
    checkCurves(mesh.curves);
    require(mesh.stride == 0 || mesh.vertices.size() % mesh.stride == 0);
    require(mesh.vertexCount() <= Kym::Mesh::maxVertices);
    require(mesh.boneCount <= Kym::Mesh::maxBones);
    checkBones(mesh.bones, mesh.boneCount);
    if (!mesh.vertices.empty()) {
        require(mesh.stride >= 6 + 2 * mesh.uvLayers.size() + (mesh.boneCount != 0 ? 5 : 0));
        if (mesh.boneCount != 0) {
            for (std::size_t v = 0; v < mesh.vertexCount(); ++v) {
                std::uint8_t bones[4];
                std::memcpy(bones, &mesh.vertices[v * mesh.stride + mesh.stride - 5], 4);
                for (std::uint8_t bone : bones)
                    require(bone < mesh.boneCount);
            }
        }
    }
    for (const Kym::Face& face : mesh.faces) {
        for (std::uint16_t corner : face)
            require(corner < mesh.vertexCount());
    }
    std::uint64_t faceCount = 0;
    for (const Kym::MaterialRange& range : mesh.ranges) {
        faceCount += range.faceCount;
        bool known = false;
        for (const auto& material : scene.materials())
            known = known || material.get() == range.material;
        require(known);
        require(range.textureSlots.size() >= mesh.uvLayers.size());
        for (std::int16_t slot : range.textureSlots)
            require(slot >= -1 && slot < static_cast<std::int64_t>(mesh.textures().size()));
    }
    require(faceCount <= mesh.faces.size());
}

// The vertex layout the attribute provider binds stays inside a vertex.
void checkLayout(const Kym::Mesh& mesh) {
    if (mesh.vertices.empty())
        return;
    const Kym::MeshVertexLayout layout(mesh);
    require(layout.tangentOffset() + 4 * layout.tangentFloats <= layout.stride);
    for (std::size_t layer = 0; layer < mesh.uvLayers.size(); ++layer)
        require(layout.layerOffset(static_cast<int>(layer)) + 8 <= layout.stride);
    if (mesh.boneCount != 0)
        require(layout.boneWeightOffset() + 16 <= layout.stride);
}

// What the model nodes do with a loaded scene, every frame.
void instanceScene(const Kym::ScenePtr& scene) {
    for (int index : {-1, 0, 3}) {
        for (std::uint32_t mask : {1u, 0xFFFFFu, 0x7FFFFu}) {
            if (const Kym::Object* object = scene->findObject(index, mask)) {
                Kym::ObjectRef ref(scene, object);
                ref.evaluate(index, 0.5);
                ref.evaluateNormalized(0.5);
                require(ref.matrix()[15] == 1);
            }
        }
        scene->segmentFrame(index, 0.5);
        scene->findMaterial(index);
    }
    for (const auto& camera : scene->cameras) {
        Kym::CameraInstance instance(scene, camera.get());
        instance.evaluateAtFrame(2);
        instance.lens();
    }
    for (const auto& mesh : scene->meshes) {
        checkLayout(*mesh);
        Kym::MeshInstance instance(scene, mesh.get());
        for (double frame : {0.0, 3.5, -7.0, 1e6}) {
            instance.evaluatePose({}, Kyed::Effect::identityMatrix4, false, frame);
            require(instance.skinMatrices().empty() ||
                    instance.skinMatrices().size() == std::size_t{mesh->boneCount} * 12);
        }
        instance.evaluateNormalized(0.5);
        for (const Kym::MaterialRange& range : mesh->ranges) {
            for (std::int16_t slot : range.textureSlots)
                require(!instance.texture(slot));
            // The drawing code's look-up by layer, slots beyond the layers included.
            const int layers = static_cast<int>(mesh->uvLayers.size());
            for (int layer = -1; layer <= layers + 1; ++layer)
                require(!Kym::rangeLayerTexture(instance, range, layer));
        }
    }
}

// The driver's features that every input starts from: posed once, before the first input, and only
// read by the inputs (each poses its own copy and takes the pose away when it is done).
const Ky::GlFeatures& referenceFeatures() {
    static Ky::ReferenceDriverPose referenceDriver;
    return referenceDriver.features();
}

void writeSeed(const std::string& directory, const std::string& name, std::uint8_t options,
               const std::string& file) {
    std::ofstream out(directory + "/" + name, std::ios::binary);
    out.put(static_cast<char>(options));
    out << file;
}

std::string seedFile(Kym::KymEncoding encoding, void (*body)(Kym::KymWriter&)) {
    Kym::KymWriter writer(encoding);
    writer.magic().beginScene("seed");
    body(writer);
    writer.end();
    return writer.bytes();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    referenceFeatures();
    // Files that the scene names (texture headers) come from an empty stack of file systems, which
    // keeps nothing of what an input asked it for.
    Kyen::setGlobalFileSystem(std::make_shared<Kyen::FileSystemStack>());
    const std::optional<std::string> corpus = FuzzSupport::corpusDirectory(*argc, *argv);
    std::error_code error;
    if (corpus && std::filesystem::is_empty(*corpus, error) && !error) {
        namespace Fixture = KyTest::KymFixture;
        for (Kym::KymEncoding encoding : {Kym::KymEncoding::Text, Kym::KymEncoding::Binary}) {
            const std::string suffix = encoding == Kym::KymEncoding::Text ? "-text" : "-binary";
            writeSeed(*corpus, "showcase" + suffix, 0, seedFile(encoding, Fixture::showcase));
            writeSeed(*corpus, "showcase-srgb" + suffix, 1, seedFile(encoding, Fixture::showcase));
            writeSeed(*corpus, "triangle" + suffix, 0, seedFile(encoding, [](Kym::KymWriter& w) {
                Fixture::redMaterial(w);
                Fixture::triangleMesh(w);
            }));
            writeSeed(*corpus, "slots-beyond-layers" + suffix, 0,
                      seedFile(encoding, Fixture::slotsBeyondTheLayers));
            writeSeed(*corpus, "one-swallowing-layer" + suffix, 0,
                      seedFile(encoding, Fixture::showcaseWithOneSwallowingLayer));
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    Ky::GlFeatures features = referenceFeatures();
    features.extensions[Ky::GlExtension::ExtTextureSrgb] = (data[0] & 1) != 0;
    const Ky::GlFeatureOverride pose(features);
    KyTest::OneFileSystem file;
    file.bytes.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    Kym::NoGlLoadGraphics graphics;
    try {
        const Kym::ScenePtr scene = Kym::loadKym("models/fuzz.kym", file, graphics);
        require(scene != nullptr);
        for (const auto& mesh : scene->meshes)
            checkMesh(*mesh, *scene);
        for (const auto& camera : scene->cameras)
            checkCurves(camera->curves);
        for (const auto& lamp : scene->lamps)
            checkCurves(lamp->curves);
        instanceScene(scene);
    } catch (const std::exception&) {
    }
    return 0;
}
