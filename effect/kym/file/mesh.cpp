/*
 * Builds a Mesh from one record of a demo stream: an object block, then sections led by keywords,
 * then a closing pass over the result. The sections depend on one another through the half-built
 * mesh and the material list. Bones settle the vertex layout and must precede the vertices, and
 * the face ranges look up materials and layers read before them. Checks that need the complete
 * record, such as corners against the real vertex count, wait for finish(). Bad input ends the
 * load through fail().
 */
#include "base/demo_reader.h"
#include "base/global_file_system.h"
#include "effect/core/graph/record_limits.h"
#include "effect/kym/file/kym_keywords.h"
#include "effect/kym/file/kym_messages.h"
#include "effect/kym/file/load_context.h"
#include "effect/kym/file/material.h"
#include "effect/kym/file/read_values.h"
#include "effect/kym/file/records.h"
#include "effect/kym/file/uv_layer_names.h"

#include <algorithm>
#include <cstring>

namespace Kyed::Effect::Kym {

namespace {

template <class Visit> void forEachBone(const std::vector<std::unique_ptr<Bone>>& bones, Visit&& visit) {
    for (const auto& bone : bones) {
        visit(*bone);
        forEachBone(bone->children, visit);
    }
}

void numberInPreOrder(const std::vector<std::unique_ptr<Bone>>& bones, std::uint32_t& next) {
    for (const auto& bone : bones) {
        // The index is 16-bit, so it stops climbing at maxBones + 1 while next goes on counting. A
        // tree that large is rejected by assignSkinningSlots() right after, so no finished mesh
        // holds a clamped index.
        bone->index = static_cast<std::int16_t>(next < Mesh::maxBones + 1 ? next : Mesh::maxBones + 1);
        ++next;
        numberInPreOrder(bone->children, next);
    }
}

} // namespace

// Reads one mesh record.
class MeshReader {
public:
    MeshReader(DemoReader& reader, LoadContext& context)
        : reader_(reader), context_(context), mesh_(std::make_unique<Mesh>()) {}

    std::unique_ptr<Mesh> read() {
        // deserializeBlock() returns the first word it does not know, which is the first mesh
        // keyword. Object keywords such as location are therefore accepted before the mesh
        // sections and rejected as unknown after them.
        for (std::string keyword = mesh_->deserializeBlock(reader_, Reader::mesh);
             keyword != Keyword::end; keyword = readWord(reader_)) {
            if (keyword == Keyword::bounds)
                readBounds();
            else if (keyword == Keyword::bones)
                readBones();
            else if (keyword == Keyword::materials)
                readMaterialNames();
            else if (keyword == Keyword::uvLayers)
                readUvLayers();
            else if (keyword == Keyword::vertices)
                readVertices();
            else if (keyword == Keyword::faces)
                readFaces();
            else
                fail(Message::unknownCommand, {Reader::mesh, keyword});
        }
        finish();
        return std::move(mesh_);
    }

private:
    void readBounds() {
        const auto values = readFiniteFloats<6>(reader_, Reader::mesh, Keyword::bounds);
        mesh_->boundsMin = {values[0], values[1], values[2], 1};
        mesh_->boundsMax = {values[3], values[4], values[5], 1};
        boundsGiven_ = true;
    }

    void readBones() {
        Mesh& mesh = *mesh_;
        // boneCount decides whether a vertex carries skinning data, so vertices read earlier would
        // have been laid out under a different rule.
        if (!mesh.vertices.empty())
            fail(Message::bonesAfterVertices, {Reader::mesh, mesh.name});
        const auto count = readScalar<std::uint32_t>(reader_);
        reserveForRecord(mesh.bones, count);
        for (std::uint32_t i = 0; i < count; ++i)
            mesh.bones.push_back(Bone::deserialize(reader_));
        assignSkinningSlots();
        takeInBoneFrames();
    }

    // Settles boneCount and the bone indices. If at least one bone has an index of 0 or more, the
    // file's numbering stands and negative ones take no slot; otherwise the whole tree is
    // numbered, parents before children.
    void assignSkinningSlots() {
        Mesh& mesh = *mesh_;
        std::uint32_t indexed = 0;
        std::uint32_t total = 0;
        forEachBone(mesh.bones, [&](const Bone& bone) {
            ++total;
            if (bone.index >= 0)
                ++indexed;
        });
        if (indexed == 0) {
            std::uint32_t next = 0;
            numberInPreOrder(mesh.bones, next);
            indexed = total;
        }
        mesh.boneCount = indexed;
        if (mesh.boneCount > Mesh::maxBones)
            fail(Message::tooManyBones, {Reader::mesh, mesh.name, std::to_string(mesh.boneCount),
                                         std::to_string(Mesh::maxBones)});
        // An index must lie below the number of indexed bones: with indices 0 and 2 in use
        // boneCount is 2, so index 2 fails.
        forEachBone(mesh.bones, [&](const Bone& bone) {
            if (bone.index >= 0 && static_cast<std::uint32_t>(bone.index) >= mesh.boneCount)
                fail(Message::boneIndexOutOfRange,
                     {Reader::mesh, mesh.name, std::to_string(bone.index)});
        });
    }

    // Widens the mesh's frame range by that of the bone curves. Bones at 10..40 and 20..90 give
    // 10..90; a mesh at 0..50 then becomes 0..90, while one whose first frame is not below its
    // last takes 10..90.
    void takeInBoneFrames() {
        Mesh& mesh = *mesh_;
        bool any = false;
        std::int64_t first = 0;
        std::int64_t last = 0;
        forEachBone(mesh.bones, [&](const Bone& bone) {
            std::int64_t boneFirst = 0;
            std::int64_t boneLast = 0;
            if (!curveFrameRange(bone.curves, boneFirst, boneLast))
                return;
            first = any ? std::min(first, boneFirst) : boneFirst;
            last = any ? std::max(last, boneLast) : boneLast;
            any = true;
        });
        if (!any || first >= last)
            return;
        if (mesh.firstFrame < mesh.lastFrame) {
            mesh.firstFrame = std::min(mesh.firstFrame, first);
            mesh.lastFrame = std::max(mesh.lastFrame, last);
        } else {
            mesh.firstFrame = first;
            mesh.lastFrame = last;
        }
    }

    void readMaterialNames() {
        const auto count = readScalar<std::uint32_t>(reader_);
        // Ranges refer to materials by position, so file order is kept and this section must come
        // before the faces. The pointers are borrowed from the context's list, which has to
        // outlive their use.
        reserveForRecord(materials_, count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::string name = readWord(reader_);
            materials_.push_back(findMaterial(name));
        }
    }

    const Material* findMaterial(const std::string& name) const {
        if (context_.materials != nullptr) {
            for (const auto& material : *context_.materials) {
                if (material->name() == name)
                    return material.get();
            }
        }
        fail(Message::unknownMaterial, {Reader::mesh, name});
    }

    void readUvLayers() {
        const auto count = readScalar<std::uint32_t>(reader_);
        reserveForRecord(mesh_->uvLayers, count);
        for (std::uint32_t i = 0; i < count; ++i)
            mesh_->uvLayers.push_back(uvLayerFromName(readWord(reader_), context_.lamps));
    }

    void readVertices() {
        Mesh& mesh = *mesh_;
        const auto count = readScalar<std::uint32_t>(reader_);
        const auto stride = readScalar<std::uint32_t>(reader_);
        const std::uint64_t total = mesh.vertexCount() + std::uint64_t{count};
        if (total > Mesh::maxVertices)
            fail(Message::tooManyVertices, {Reader::mesh, std::to_string(total)});
        const bool skinned = mesh.boneCount != 0;
        const std::uint32_t smallest = Mesh::baseSlots + (skinned ? Mesh::skinSlots : 0);
        // The upper bound fits the 8-bit stride field and the 255-float buffers of the two readers
        // below; the lower one keeps stride - skinSlots from wrapping. Layers are counted in
        // finish(), when their number is settled.
        if (stride > 255 || stride < smallest || (!mesh.vertices.empty() && stride != mesh.stride))
            fail(Message::badStride, {Reader::mesh, std::to_string(stride)});
        mesh.stride = static_cast<std::uint8_t>(stride);
        reserveForRecord(mesh.vertices, count * stride);
        if (skinned)
            readSkinnedVertices(count, stride);
        else
            readPlainVertices(count, stride);
    }

    void readPlainVertices(std::uint32_t count, std::uint32_t stride) {
        float slots[255];
        for (std::uint32_t v = 0; v < count; ++v) {
            for (std::uint32_t i = 0; i < stride; ++i)
                reader_.read(slots[i]);
            reader_.check();
            mesh_->vertices.insert(mesh_->vertices.end(), slots, slots + stride);
        }
    }

    // stride - 5 floats, the four bone bytes in one slot and four weights; a bone byte that names
    // no skinning slot becomes 0 with weight 0.
    void readSkinnedVertices(std::uint32_t count, std::uint32_t stride) {
        const std::uint32_t boneCount = mesh_->boneCount;
        float slots[255];
        for (std::uint32_t v = 0; v < count; ++v) {
            // With a stride of 12 and 5 skin slots, floats is 7: slots 0 to 6 hold the floats,
            // slot 7 the bone bytes and slots 8 to 11 the weights.
            const std::uint32_t floats = stride - Mesh::skinSlots;
            for (std::uint32_t i = 0; i < floats; ++i)
                reader_.read(slots[i]);
            std::uint8_t bones[4];
            for (std::uint8_t& bone : bones)
                reader_.read(bone);
            float* weights = slots + floats + 1;
            for (int i = 0; i < 4; ++i)
                reader_.read(weights[i]);
            reader_.check();
            for (int i = 0; i < 4; ++i) {
                // A byte can hold up to 255 whatever boneCount is. Bone 0 keeps the index inside
                // the skinning slots, and the zero weight keeps that bone from moving the vertex.
                // The other weights are not rescaled.
                if (bones[i] >= boneCount) {
                    bones[i] = 0;
                    weights[i] = 0;
                }
            }
            // The bytes are copied as a bit pattern, not converted, so this slot has no meaning as
            // a float.
            std::memcpy(&slots[floats], bones, sizeof bones);
            mesh_->vertices.insert(mesh_->vertices.end(), slots, slots + stride);
        }
    }

    void readFaces() {
        Mesh& mesh = *mesh_;
        const auto rangeCount = readScalar<std::uint32_t>(reader_);
        if (mesh.ranges.size() > rangeCount)
            mesh.ranges.resize(rangeCount);
        const std::size_t kept = mesh.ranges.size();
        // The counts are 32-bit, so the sum needs 64: two ranges of 3000000000 faces make
        // 6000000000, which would wrap to 1705032704.
        std::uint64_t faceTotal = 0;
        for (std::uint32_t r = 0; r < rangeCount; ++r) {
            if (r >= kept)
                mesh.ranges.emplace_back();
            readRangeHeader(mesh.ranges[r]);
            faceTotal += mesh.ranges[r].faceCount;
        }
        const std::shared_ptr<Kyen::FileSystem> fs = Kyen::globalFileSystem();
        // Runs after the headers, when the texture table is complete. Mesh::requestTextures()
        // later hands the info stored here to the image queue.
        for (MeshTexture& texture : mesh.textures_) {
            fs->prefetch(texture.path.c_str());
            texture.info = Ky::Image::readInfo(texture.path.c_str(), *fs, false);
        }
        reserveForRecord(mesh.faces, static_cast<std::uint32_t>(std::min<std::uint64_t>(faceTotal, UINT32_MAX)));
        for (std::uint64_t f = 0; f < faceTotal; ++f) {
            std::uint32_t corners[3];
            for (std::uint32_t& corner : corners)
                reader_.read(corner);
            reader_.check();
            Face face;
            for (int i = 0; i < 3; ++i) {
                // Tested before narrowing, because 65537 cast to 16 bits would pass as corner 1.
                // Whether the vertex exists is left to checkFaces(), since vertices may follow the
                // faces.
                if (corners[i] >= Mesh::maxVertices)
                    fail(Message::faceIndexOutOfRange,
                         {Reader::mesh, mesh.name, std::to_string(corners[i])});
                face[i] = static_cast<std::uint16_t>(corners[i]);
            }
            mesh.faces.push_back(face);
        }
    }

    void readRangeHeader(MaterialRange& range) {
        Mesh& mesh = *mesh_;
        range.faceCount = readScalar<std::uint32_t>(reader_);
        const auto materialIndex = readScalar<std::uint32_t>(reader_);
        const auto slotCount = readScalar<std::uint32_t>(reader_);
        if (materialIndex >= materials_.size())
            fail(Message::materialIndexOutOfRange,
                 {Reader::mesh, mesh.name, std::to_string(materialIndex)});
        range.material = materials_[materialIndex];
        reserveForRecord(range.textureSlots, slotCount);
        for (std::uint32_t c = 0; c < slotCount; ++c) {
            const std::string name = readWord(reader_);
            if (name.empty()) {
                range.textureSlots.push_back(-1);
                continue;
            }
            // A slot takes the flags of the layer at the same position. Past the known layers it
            // gets sRGB and mipmaps, the same flags finish() gives the layers it makes up.
            const std::uint8_t flags =
                c < mesh.uvLayers.size() ? mesh.uvLayers[c].flags : SamplingFlag::srgb | SamplingFlag::mipmaps;
            range.textureSlots.push_back(textureEntry(context_.basePath + name, flags));
        }
    }

    // Entries are shared by path and flags together. One file used with two sets of flags gets two
    // entries, because the flags decide the texture's parameters.
    std::int16_t textureEntry(const std::string& path, std::uint8_t flags) {
        std::vector<MeshTexture>& textures = mesh_->textures_;
        const auto found = std::find_if(textures.begin(), textures.end(), [&](const MeshTexture& t) {
            return t.flags == flags && t.path == path;
        });
        if (found != textures.end())
            return static_cast<std::int16_t>(found - textures.begin());
        // Slots are 16-bit: no mesh can name more distinct files than they can count.
        if (textures.size() >= static_cast<std::size_t>(INT16_MAX))
            fail(Message::tooManyTextures, {Reader::mesh, mesh_->name, std::to_string(textures.size())});
        MeshTexture texture;
        texture.path = path;
        texture.flags = flags;
        textures.push_back(std::move(texture));
        return static_cast<std::int16_t>(textures.size() - 1);
    }

    void finish() {
        Mesh& mesh = *mesh_;
        std::size_t longest = 0;
        for (const MaterialRange& range : mesh.ranges)
            longest = std::max(longest, range.textureSlots.size());
        // Without declared layers the longest slot list sets their number: lists of 1 and 3 slots
        // make 3 colour layers, and the first list is then padded with two -1 entries.
        if (mesh.uvLayers.empty() && longest > 0)
            mesh.uvLayers.assign(longest, UvLayer{LayerKind::color, nullptr,
                                                  SamplingFlag::srgb | SamplingFlag::mipmaps});
        // A slot for every layer: a shorter list is padded with "none". Slots beyond the layers
        // are kept as stored (their textures flagged as the format says); no layer draws them.
        for (MaterialRange& range : mesh.ranges) {
            if (range.textureSlots.size() < mesh.uvLayers.size())
                range.textureSlots.resize(mesh.uvLayers.size(), -1);
        }
        // Without vertices there is no stride to judge, and computeBounds() would have no first
        // vertex to start from.
        if (mesh.vertices.empty())
            return checkFaces();
        // A layer needs two floats of coordinates, so three layers on a skinned mesh ask for
        // baseSlots + 6 + skinSlots.
        const std::uint64_t smallest = Mesh::baseSlots + 2 * std::uint64_t{mesh.uvLayers.size()} +
                                       (mesh.boneCount != 0 ? Mesh::skinSlots : 0);
        if (mesh.stride < smallest)
            fail(Message::strideTooSmall, {Reader::mesh, mesh.name, std::to_string(mesh.stride)});
        checkFaces();
        if (!boundsGiven_)
            computeBounds();
    }

    void checkFaces() const {
        const std::size_t vertexCount = mesh_->vertexCount();
        for (const Face& face : mesh_->faces) {
            for (std::uint16_t corner : face) {
                if (corner >= vertexCount)
                    fail(Message::faceIndexOutOfRange,
                         {Reader::mesh, mesh_->name, std::to_string(corner)});
            }
        }
    }

    void computeBounds() {
        Mesh& mesh = *mesh_;
        // Starting from the first vertex instead of zero keeps the origin out of the box: x values
        // of 2 and 5 give 2 to 5. The fourth component ends as 1, as in readBounds().
        Vector4 low{mesh.vertices[0], mesh.vertices[1], mesh.vertices[2], mesh.vertices[3]};
        Vector4 high = low;
        for (std::size_t v = 0; v < mesh.vertices.size(); v += mesh.stride) {
            for (std::size_t i = 0; i < 4; ++i) {
                low[i] = std::min(low[i], mesh.vertices[v + i]);
                high[i] = std::max(high[i], mesh.vertices[v + i]);
            }
        }
        low[3] = 1;
        high[3] = 1;
        mesh.boundsMin = low;
        mesh.boundsMax = high;
    }

    DemoReader& reader_;
    LoadContext& context_;
    std::unique_ptr<Mesh> mesh_;
    std::vector<const Material*> materials_;
    bool boundsGiven_ = false;
};

std::unique_ptr<Mesh> Mesh::deserialize(DemoReader& reader, LoadContext& context) {
    return MeshReader(reader, context).read();
}

} // namespace Kyed::Effect::Kym
