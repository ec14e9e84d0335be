#pragma once
// The file texture nodes: "tex.1d" (a 1D texture from the first row of one image file), "tex.2d"
// (a 2D texture from one image file) and "tex.cube" (a cube map from six face files), with their
// older dashed keys. PNG and JPEG files; the internal format follows the image's channels, made
// compressed and sRGB on request. A file that cannot be loaded leaves the node without a texture,
// silently. The constructors read the OpenGL version and the anisotropy limit, so code without a
// context builds these nodes under a Ky::GlFeatureOverride or Ky::ReferenceDriverPose.

#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/file_property.h"
#include "effect/core/streams/texture_source.h"
#include "effect/nodes/texture/file_texture_node.h"
#include "effect/nodes/texture/texture_choices.h"

#include <cstdint>

namespace Kyed::Effect {

class NodeRegistry;

struct Texture1dNodeSlots {
    enum StaticProps : std::uint32_t {
        file,
        minFilter,
        magFilter,
        wrap,
        compress,
        loadInBackground,
        uncached,
        srgb
    };
};

struct Texture2dNodeSlots {
    enum StaticProps : std::uint32_t {
        file,
        minFilter,
        magFilter,
        wrapS,
        wrapT,
        anisotropy,
        compress,
        loadInBackground,
        uncached,
        srgb
    };
};

struct TextureCubeNodeSlots {
    enum StaticProps : std::uint32_t {
        facePositiveX,
        faceNegativeX,
        facePositiveY,
        faceNegativeY,
        facePositiveZ,
        faceNegativeZ,
        minFilter,
        magFilter,
        anisotropy,
        compress,
        loadInBackground,
        uncached,
        srgb
    };
};

template <auto Slot> using TextureFile = FilePropImpl<SlotTag<Slot>>;
template <auto Slot> using TextureAnisotropy = BoundedFloatPropImpl<SlotTag<Slot>>;

using Texture1dNodeBase = FileTextureNode<
    Texture1dSource,
    StaticPropTypes<
        TextureFile<Texture1dNodeSlots::file>, TextureEnum<Texture1dNodeSlots::minFilter>,
        TextureEnum<Texture1dNodeSlots::magFilter>, TextureEnum<Texture1dNodeSlots::wrap>,
        TextureFlag<Texture1dNodeSlots::compress>,
        TextureFlag<Texture1dNodeSlots::loadInBackground>,
        TextureFlag<Texture1dNodeSlots::uncached>, TextureFlag<Texture1dNodeSlots::srgb>>,
    GL_TEXTURE_1D, Texture1dNodeSlots::compress>;

class Texture1dNode : public Texture1dNodeBase {
public:
    static constexpr const char* key = "tex.1d";
    static constexpr const char* olderKeys[] = {"tex-1d"};

    Texture1dNode();
    const char* label() const override { return "1d"; }
    const char* typeKey() const override { return key; }
    std::uint16_t formatVersion() const override { return 2; }
    // The file, also when its name is empty.
    void collectFiles(std::set<std::string>& files) override;

    FileProp& file() { return *typedStaticProp<Texture1dNodeSlots::file>(); }

protected:
    void setSampling(Ky::TextureParams& params) override;
};

using Texture2dNodeBase = FileTextureNode<
    Texture2dSource,
    StaticPropTypes<
        TextureFile<Texture2dNodeSlots::file>, TextureEnum<Texture2dNodeSlots::minFilter>,
        TextureEnum<Texture2dNodeSlots::magFilter>, TextureEnum<Texture2dNodeSlots::wrapS>,
        TextureEnum<Texture2dNodeSlots::wrapT>, TextureAnisotropy<Texture2dNodeSlots::anisotropy>,
        TextureFlag<Texture2dNodeSlots::compress>,
        TextureFlag<Texture2dNodeSlots::loadInBackground>,
        TextureFlag<Texture2dNodeSlots::uncached>, TextureFlag<Texture2dNodeSlots::srgb>>,
    GL_TEXTURE_2D, Texture2dNodeSlots::compress, Texture2dNodeSlots::anisotropy>;

class Texture2dNode : public Texture2dNodeBase {
public:
    static constexpr const char* key = "tex.2d";
    static constexpr const char* olderKeys[] = {"tex-2d"};

    Texture2dNode();
    const char* label() const override { return "2d"; }
    const char* typeKey() const override { return key; }
    // Version 3 added the anisotropy.
    std::uint16_t formatVersion() const override { return 3; }
    // The file, also when its name is empty.
    void collectFiles(std::set<std::string>& files) override;

    FileProp& file() { return *typedStaticProp<Texture2dNodeSlots::file>(); }
    BoundedFloatPropBase& anisotropy() {
        return *typedStaticProp<Texture2dNodeSlots::anisotropy>();
    }

protected:
    void setSampling(Ky::TextureParams& params) override;
};

using TextureCubeNodeBase = FileTextureNode<
    TextureCubeSource,
    StaticPropTypes<
        TextureFile<TextureCubeNodeSlots::facePositiveX>,
        TextureFile<TextureCubeNodeSlots::faceNegativeX>,
        TextureFile<TextureCubeNodeSlots::facePositiveY>,
        TextureFile<TextureCubeNodeSlots::faceNegativeY>,
        TextureFile<TextureCubeNodeSlots::facePositiveZ>,
        TextureFile<TextureCubeNodeSlots::faceNegativeZ>,
        TextureEnum<TextureCubeNodeSlots::minFilter>, TextureEnum<TextureCubeNodeSlots::magFilter>,
        TextureAnisotropy<TextureCubeNodeSlots::anisotropy>,
        TextureFlag<TextureCubeNodeSlots::compress>,
        TextureFlag<TextureCubeNodeSlots::loadInBackground>,
        TextureFlag<TextureCubeNodeSlots::uncached>, TextureFlag<TextureCubeNodeSlots::srgb>>,
    GL_TEXTURE_CUBE_MAP, TextureCubeNodeSlots::compress, TextureCubeNodeSlots::anisotropy>;

class TextureCubeNode : public TextureCubeNodeBase {
public:
    static constexpr const char* key = "tex.cube";
    static constexpr const char* olderKeys[] = {"tex-cube"};

    TextureCubeNode();
    const char* label() const override { return "cube"; }
    const char* typeKey() const override { return key; }
    // Version 3 added the anisotropy.
    std::uint16_t formatVersion() const override { return 3; }
    // The six faces, only when all of them are named.
    void collectFiles(std::set<std::string>& files) override;

    // Face i (0-5) in the order of the GL cube-map face targets.
    FileProp& face(std::uint32_t i) { return static_cast<FileProp&>(*staticProp(i)); }
    BoundedFloatPropBase& anisotropy() {
        return *typedStaticProp<TextureCubeNodeSlots::anisotropy>();
    }

protected:
    void setSampling(Ky::TextureParams& params) override;
};

// Registers the older keys "tex-1d", "tex-2d", "tex-cube", then "tex.1d", "tex.2d", "tex.cube",
// outside the category tree.
void registerFileTextureNodes(NodeRegistry& registry);

} // namespace Kyed::Effect
