#pragma once
// The records of a model scene as read from a .kym file: objects (meshes, cameras, lamps, path
// curves) with their animation curves, and the bones of skinned meshes. Ownership points
// downwards only. Records are read-only once loaded; what changes afterwards (a mesh's GPU buffers
// and texture entries) is reached through the explicit accessors marked "changeable".

#include "effect/core/math/matrix4.h"
#include "effect/kym/file/ipo_curve.h"
#include "gfx/pictures/image.h"

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Ky {
class HwBuffer;
class Texture;
struct TextureParams;
} // namespace Ky

namespace Kyed {
class DemoReader;
}

namespace Kyed::Effect::Kym {

class LoadContext;
class Material;

using Vector4 = std::array<float, 4>;

// The common part of meshes, cameras, lamps and path curves.
class Object {
public:
    virtual ~Object();

    std::string name;
    std::uint32_t layers = 1; // bit n = layer n
    Vector3 location{0, 0, 0};
    Vector3 rotation{0, 0, 0}; // degrees about x, y, z
    Vector3 size{1, 1, 1};
    IpoCurves curves;
    std::int64_t firstFrame = 0; // smallest first key frame of the curves
    std::int64_t lastFrame = 0;  // largest last key frame of the curves

    // Reads the object block into the object and returns the first keyword that is not part of
    // it. function names the record's reader in messages.
    std::string deserializeBlock(DemoReader& reader, const char* function);
};

class Camera : public Object {
public:
    std::uint8_t projection = 0; // 0 perspective, 1 orthographic
    float fovy = 60;             // degrees
    float scale = 1;
    float clipNear = 0.1f;
    float clipFar = 100;
    const Object* trackTarget = nullptr;
    Vector3 up{0, 0, 1};

    static std::unique_ptr<Camera> deserialize(DemoReader& reader);
};

class Lamp : public Object {
public:
    enum Type : std::int32_t { Point = 0, Sun = 1, Spot = 2, Hemi = 3, Area = 4, Photon = 5 };

    std::int32_t type = Point;
    // Linear when sRGB textures are usable, display-referred otherwise.
    Vector4 color{1, 1, 1, 1};
    float energy = 1;
    float distance = 100;
    float linear = 0;
    float quadratic = 0;
    float spotBlend = 0;
    float spotSize = 45; // degrees

    static std::unique_ptr<Lamp> deserialize(DemoReader& reader);
};

// A path curve: points (x, y, z, w) in file order.
class Curve : public Object {
public:
    std::vector<Vector4> points;

    static std::unique_ptr<Curve> deserialize(DemoReader& reader);
};

class Bone {
public:
    // Bones nest at most this deep (a root is at depth 1).
    static constexpr int maxDepth = 64;

    std::string name;
    std::int16_t index = -1; // skin-matrix slot; negative = none
    Vector3 location{0, 0, 0};
    Vector3 size{1, 1, 1};
    Vector3 euler{0, 0, 0};      // degrees about x, y, z
    Vector4 rotation{0, 0, 0, 1}; // quaternion x, y, z, w
    Matrix4 matrix = identityMatrix4;  // relative to the parent, column-major
    Matrix4 binding = identityMatrix4; // applied after the posed bone matrix when skinning
    IpoCurves curves;
    std::vector<std::unique_ptr<Bone>> children;

    // One bone record and its children; depth is the depth of this bone.
    static std::unique_ptr<Bone> deserialize(DemoReader& reader, int depth = 1);
};

// Texture layer kinds.
namespace LayerKind {
constexpr std::int32_t color = 0, ambient = 1, light = 2, normal = 3, tangent = 4, bump = 5,
                       auxiliary = 6;
}

// Sampling flags of a layer or texture entry.
namespace SamplingFlag {
constexpr std::uint8_t srgb = 1, mipmaps = 2, trilinear = 4, anisotropic = 8, clampS = 16,
                       clampT = 32;
}

// The sampling of a texture entry with these flags: the graphics layer's defaults with sRGB from
// bit 0, clamping from bits 4 and 5, trilinear filtering from bit 2 (dropped to a plain filter
// without mipmaps, bit 1) and an anisotropy of 4 from bit 3.
Ky::TextureParams meshTextureParams(std::uint8_t flags);

struct UvLayer {
    std::int32_t kind = LayerKind::color;
    const Lamp* lamp = nullptr; // the lamp of a light map; null for all lamps
    std::uint8_t flags = 0;
};

struct MeshTexture {
    std::weak_ptr<Ky::Texture> texture;
    std::string path;
    std::uint8_t flags = 0;
    std::int16_t ticket = -1; // -1 while no image-queue request is pending
    Ky::ImageInfo info;
};

struct MaterialRange {
    const Material* material = nullptr;
    // Per uv layer: index in the mesh's textures, -1 none; at least one per layer, and those
    // beyond the layers (as a file may store them) belong to no layer and are not drawn.
    std::vector<std::int16_t> textureSlots;
    std::uint32_t faceCount = 0;
};

using Face = std::array<std::uint16_t, 3>;

class Mesh : public Object {
public:
    // Limits of the format.
    static constexpr std::uint32_t maxVertices = 65535;
    static constexpr std::uint32_t maxBones = 80;
    // Slots of a vertex: position, normal; five more (bone bytes and four weights) when skinned.
    static constexpr std::uint32_t baseSlots = 6;
    static constexpr std::uint32_t skinSlots = 5;

    std::vector<UvLayer> uvLayers;
    std::vector<float> vertices; // stride slots a vertex; the bone-index slot holds 4 bytes
    std::uint8_t stride = 0;
    std::vector<Face> faces;
    std::vector<MaterialRange> ranges;
    std::uint32_t boneCount = 0;
    std::vector<std::unique_ptr<Bone>> bones;
    Vector4 boundsMin{0, 0, 0, 1};
    Vector4 boundsMax{0, 0, 0, 1};

    Mesh() = default;
    // Takes every pending image-queue ticket of its texture entries, so that their slots are
    // freed.
    ~Mesh() override;

    std::size_t vertexCount() const { return stride == 0 ? 0 : vertices.size() / stride; }

    // ---- Layer queries: a layer index is an index of uvLayers and of each range's
    // textureSlots; -1 when there is no such layer. ----

    // The first layer of the kind.
    int findLayer(std::int32_t kind) const;
    // The first layer of the kind whose lamp is exactly lamp (null: a layer for all lamps).
    int findLightLayer(std::int32_t kind, const Lamp* lamp) const;
    // The n-th auxiliary layer, counted from 0.
    int findAuxLayer(std::uint32_t n) const;
    // Whether some light-map layer is for all lamps or for this one.
    bool hasLightLayerFor(const Lamp* lamp) const;
    const std::string& texturePath(std::size_t i) const { return textures_[i].path; }
    // Vertex slots of the four bone-index bytes and of the first weight; -1 when not skinned.
    int boneIndexOffset() const { return boneCount != 0 ? int(stride) - 5 : -1; }
    int boneWeightOffset() const { return boneCount != 0 ? int(stride) - 4 : -1; }
    // Adds the path of every texture entry.
    void collectFiles(std::set<std::string>& files) const;

    // ---- Shared GPU resources (main thread, context current). ----

    // The GL buffers of the vertices and of the faces (16-bit indices), made on first use and
    // shared while any holder keeps them; empty when the mesh has no vertices or no faces.
    std::shared_ptr<Ky::HwBuffer> vertexBuffer() const;
    std::shared_ptr<Ky::HwBuffer> indexBuffer() const;
    // Queues the decoding of every texture that is neither alive nor pending.
    void requestTextures() const;
    // The texture of entry i: taken from its pending ticket, else the live one, else loaded at
    // once through the texture cache; empty when it cannot be had or i names no entry.
    std::shared_ptr<Ky::Texture> texture(std::size_t i) const;

    // Changeable after loading: the distinct texture files of the ranges and the shared GL
    // buffers, created lazily by the drawing code.
    const std::vector<MeshTexture>& textures() const { return textures_; }
    std::vector<MeshTexture>& changeableTextures() const { return textures_; }
    std::weak_ptr<Ky::HwBuffer>& changeableVertexBuffer() const { return vertexBuffer_; }
    std::weak_ptr<Ky::HwBuffer>& changeableIndexBuffer() const { return indexBuffer_; }

    static std::unique_ptr<Mesh> deserialize(DemoReader& reader, LoadContext& context);

private:
    friend class MeshReader;

    mutable std::vector<MeshTexture> textures_;
    mutable std::weak_ptr<Ky::HwBuffer> vertexBuffer_;
    mutable std::weak_ptr<Ky::HwBuffer> indexBuffer_;
};

struct Marker {
    std::int32_t frame = 0;
    std::string name;
};

} // namespace Kyed::Effect::Kym
