#pragma once
// A model material: colours and intensities, feature switches, the shading model, its own shader
// program when it has one, reflection and refraction textures, and the files it was built from.
// Shared through the scene cache: a value written through a setter is seen by every node that
// draws the scene, until written again.

#include "base/vector_types.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace Ky {
class Program;
class Texture;
} // namespace Ky

namespace Kyed {
class DemoReader;
}

namespace Kyed::Effect::Kym {

class LoadContext;

// The feature switches, by bit.
namespace MaterialFlag {
constexpr unsigned twoSided = 0, shadowTwoSided = 1, fakeFresnel = 2, parallax = 3,
                   reflectSphere = 4, reflectCube = 5, reflectPlane = 6, refractCube = 7,
                   ambientOn = 8, diffuseOn = 9, specularOn = 10, emissionOn = 11,
                   alphaTestOn = 12, compressTexture = 13, compressLight = 14, compressBump = 15,
                   compressNormal = 16, compressEnv = 17;
constexpr unsigned count = 18;
} // namespace MaterialFlag

class Material {
public:
    enum Shading : std::int32_t { Gouraud = 0, Phong = 1 };

    const std::string& name() const { return name_; }
    const Kyen::Rgba& ambient() const { return ambient_; }
    const Kyen::Rgba& diffuse() const { return diffuse_; }
    const Kyen::Rgba& specular() const { return specular_; }
    const Kyen::Rgba& emission() const { return emission_; }
    std::uint8_t hardness() const { return hardness_; }
    std::int32_t shading() const { return shading_; }
    const std::shared_ptr<Ky::Program>& program() const { return program_; }
    const std::shared_ptr<Ky::Texture>& sphereMap() const { return sphereMap_; }
    const std::shared_ptr<Ky::Texture>& reflectionCubeMap() const { return reflectionCubeMap_; }
    const std::shared_ptr<Ky::Texture>& refractionCubeMap() const { return refractionCubeMap_; }
    float reflectivity() const { return reflectivity_; }
    float refractivity() const { return refractivity_; }
    float refractionRatio() const { return refractionRatio_; }
    float alphaTest() const { return alphaTest_; }
    float bumpScale() const { return bumpScale_; }
    std::uint32_t flags() const { return flags_; }
    bool flag(unsigned bit) const { return (flags_ >> bit & 1u) != 0; }
    const std::string& shaderFile() const { return shaderFile_; }
    const std::string& vertexFile() const { return vertexFile_; }
    const std::string& fragmentFile() const { return fragmentFile_; }
    const std::string& sphereMapFile() const { return sphereMapFile_; }
    // The sphere map the file named (null when it named none), kept whatever a modifier writes.
    const std::shared_ptr<Ky::Texture>& fileSphereMap() const { return fileSphereMap_; }

    // Setters of the material modifiers; none recomputes anything else.
    void setAmbient(const Kyen::Rgba& value) { ambient_ = value; }
    void setDiffuse(const Kyen::Rgba& value) { diffuse_ = value; }
    void setSpecular(const Kyen::Rgba& value) { specular_ = value; }
    void setEmission(const Kyen::Rgba& value) { emission_ = value; }
    void setHardness(std::uint8_t value) { hardness_ = value; }
    void setProgram(std::shared_ptr<Ky::Program> value) { program_ = std::move(value); }
    void setAlphaTest(float value) { alphaTest_ = value; }
    void setBumpScale(float value) { bumpScale_ = value; }
    void setReflectivity(float value) { reflectivity_ = value; }
    void setRefractivity(float value) { refractivity_ = value; }
    void setRefractionRatio(float value) { refractionRatio_ = value; }
    void setSphereMap(std::shared_ptr<Ky::Texture> value) { sphereMap_ = std::move(value); }
    void setReflectionCubeMap(std::shared_ptr<Ky::Texture> value) { reflectionCubeMap_ = std::move(value); }
    void setRefractionCubeMap(std::shared_ptr<Ky::Texture> value) { refractionCubeMap_ = std::move(value); }
    void setAmbientOn(bool on) { setFlag(MaterialFlag::ambientOn, on); }
    void setDiffuseOn(bool on) { setFlag(MaterialFlag::diffuseOn, on); }
    void setSpecularOn(bool on) { setFlag(MaterialFlag::specularOn, on); }
    void setEmissionOn(bool on) { setFlag(MaterialFlag::emissionOn, on); }
    void setAlphaTestOn(bool on) { setFlag(MaterialFlag::alphaTestOn, on); }

    // Adds the files the material depends on: the program file and what it names, the vertex and
    // fragment files and what they include (through the process-wide file system), and the
    // sphere map's file.
    void collectFiles(std::set<std::string>& files) const;

    // One material section; throws std::runtime_error (or the graphics layer's compile error).
    static std::unique_ptr<Material> deserialize(DemoReader& reader, LoadContext& context);

private:
    friend class MaterialReader;

    void setFlag(unsigned bit, bool on) {
        flags_ = on ? flags_ | 1u << bit : flags_ & ~(1u << bit);
    }

    std::string name_;
    Kyen::Rgba ambient_{0, 0, 0, 1};
    Kyen::Rgba diffuse_{0.8f, 0.8f, 0.8f, 1};
    Kyen::Rgba specular_{0, 0, 0, 0};
    Kyen::Rgba emission_{0, 0, 0, 1};
    std::uint8_t hardness_ = 0;
    std::int32_t shading_ = Gouraud;
    std::shared_ptr<Ky::Program> program_;
    std::shared_ptr<Ky::Texture> sphereMap_;
    std::shared_ptr<Ky::Texture> reflectionCubeMap_;
    std::shared_ptr<Ky::Texture> refractionCubeMap_;
    std::shared_ptr<Ky::Texture> fileSphereMap_;
    float reflectivity_ = 1;
    float refractivity_ = 1;
    float refractionRatio_ = 1;
    float alphaTest_ = 0;
    float bumpScale_ = 1;
    std::uint32_t flags_ = 1u << MaterialFlag::fakeFresnel;
    std::string shaderFile_;
    std::string vertexFile_;
    std::string fragmentFile_;
    std::string sphereMapFile_;
};

} // namespace Kyed::Effect::Kym
