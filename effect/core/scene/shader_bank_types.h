#pragma once
// The value records of the scene-shader bank that nodes and properties hold: the options of a
// bank program and the descriptors of the eight light slots that go with them. The bank itself
// builds its programs from these records.

#include <array>
#include <cstddef>
#include <cstdint>

namespace Kyed::Effect::ShaderBank {

// Lighting models.
enum Model : std::int32_t {
    Gouraud = 0,
    Phong = 1,
    ColorMap = 2,
    Depth = 3,
    PerspectiveVariance = 4,
    OrthographicVariance = 5,
};

// The options of a bank program; a plain value, copied freely.
struct Options {
    // Feature bits of flags; bits 25-31 carry no feature.
    enum Flag : std::uint32_t {
        LocalViewer = 0x1,
        TwoSided = 0x2,
        Diffuse = 0x4,
        Specular = 0x8,
        Emission = 0x10,
        AmbientMap = 0x20,
        AllLightMap = 0x40,
        NormalMap = 0x80,
        TangentMap = 0x100,
        BumpMap = 0x200,
        Parallax = 0x400,
        ReflectionSphere = 0x800,
        ReflectionCube = 0x1000,
        RefractionCube = 0x2000,
        FakeFresnel = 0x4000,
        Hdr = 0x8000,
        AlphaTest = 0x10000,
        Texture = 0x20000,
        Normalize = 0x40000,
        PerVertexMatrix = 0x80000,
        Fog = 0x100000,
        VertexShadowDivide = 0x200000,
        Attenuation = 0x400000,
        ReflectionPlane = 0x800000,
        ScaleNormals = 0x1000000,
    };

    // Clears the light-map mask and the bone count.
    explicit Options(std::int32_t model = Gouraud, std::uint32_t flags = 0)
        : model(model), flags(flags) {}

    void setModel(std::int32_t value) { model = value; }
    void setFlags(std::uint32_t value) { flags = value; }
    void setBones(std::uint8_t value) { bones = value; }

    bool hasFlag(std::uint32_t mask) const { return (flags & mask) != 0; }
    // Sets or clears the bits of mask.
    void setFlag(std::uint32_t mask, bool on) { flags = on ? flags | mask : flags & ~mask; }

    // Bit i of the light-map mask.
    bool lightMapped(std::uint32_t i) const { return ((lightMapMask >> i) & 1) != 0; }
    // Sets bit i to on; returns its previous value.
    bool setLightMapped(std::uint32_t i, bool on);
    void clearLightMapped() { lightMapMask = 0; }

    void setLocalViewer(bool on) { setFlag(LocalViewer, on); }
    void setTwoSided(bool on) { setFlag(TwoSided, on); }
    void setDiffuse(bool on) { setFlag(Diffuse, on); }
    void setSpecular(bool on) { setFlag(Specular, on); }
    void setEmission(bool on) { setFlag(Emission, on); }
    void setAmbientMap(bool on) { setFlag(AmbientMap, on); }
    void setAllLightMap(bool on) { setFlag(AllLightMap, on); }
    void setNormalMap(bool on) { setFlag(NormalMap, on); }
    void setTangentMap(bool on) { setFlag(TangentMap, on); }
    void setBumpMap(bool on) { setFlag(BumpMap, on); }
    void setParallax(bool on) { setFlag(Parallax, on); }
    void setReflectionSphere(bool on) { setFlag(ReflectionSphere, on); }
    void setReflectionCube(bool on) { setFlag(ReflectionCube, on); }
    void setRefractionCube(bool on) { setFlag(RefractionCube, on); }
    void setFakeFresnel(bool on) { setFlag(FakeFresnel, on); }
    void setHdr(bool on) { setFlag(Hdr, on); }
    void setAlphaTest(bool on) { setFlag(AlphaTest, on); }
    void setTexture(bool on) { setFlag(Texture, on); }
    void setNormalize(bool on) { setFlag(Normalize, on); }
    void setPerVertexMatrix(bool on) { setFlag(PerVertexMatrix, on); }
    void setFog(bool on) { setFlag(Fog, on); }
    void setVertexShadowDivide(bool on) { setFlag(VertexShadowDivide, on); }
    void setAttenuation(bool on) { setFlag(Attenuation, on); }
    void setReflectionPlane(bool on) { setFlag(ReflectionPlane, on); }
    void setScaleNormals(bool on) { setFlag(ScaleNormals, on); }

    std::int32_t model;
    std::uint32_t flags;
    std::uint8_t lightMapMask = 0; // bit i: light slot i comes from a light map
    // Skinning slots (at most 80): the size of the bone-matrix array; 0 without skinning. A
    // skinned vertex always carries four influences.
    std::uint8_t bones = 0;
};

// The options that a scene-shader link or sink answers when it has nothing to follow: Gouraud with
// local viewer, diffuse, specular, attenuation and scale normals.
constexpr std::uint32_t neutralOptionFlags = 0x140000d;

// The descriptor of one light slot.
struct LightDesc {
    // Light types.
    enum Type : std::int32_t { None = 0, Directional = 1, Point = 2, Spot = 3 };
    // Bits of flags; other bits are ignored.
    enum Flag : std::uint8_t { Shadow = 0x1, Variance = 0x2, Projector = 0x4, SpecularLight = 0x8 };

    std::int32_t type = None;
    std::uint8_t flags = 0;
    std::uint8_t depthBlur = 0; // K: the stage files' depth shading function depthShadeK

    bool operator==(const LightDesc& other) const {
        return type == other.type && flags == other.flags && depthBlur == other.depthBlur;
    }
    bool operator!=(const LightDesc& other) const { return !(*this == other); }
};

// The descriptors of the light slots l0 to l7.
struct LightSetup {
    static constexpr std::size_t slotCount = 8;

    std::array<LightDesc, slotCount> lights{};

    LightDesc& operator[](std::size_t slot) { return lights[slot]; }
    const LightDesc& operator[](std::size_t slot) const { return lights[slot]; }

    // All eight descriptors equal.
    bool operator==(const LightSetup& other) const { return lights == other.lights; }
    bool operator!=(const LightSetup& other) const { return !(*this == other); }
};

inline bool Options::setLightMapped(std::uint32_t i, bool on) {
    const bool previous = lightMapped(i);
    const auto bit = static_cast<std::uint8_t>(1u << i);
    lightMapMask = static_cast<std::uint8_t>(on ? lightMapMask | bit : lightMapMask & ~bit);
    return previous;
}

} // namespace Kyed::Effect::ShaderBank
