/*
 * Builds a Material from one section of a scene file and lists the files a material depends on.
 * MaterialReader takes the name, then handles one keyword at a time until the end word; colours,
 * files and switches go into the material as they come, while intensities and separate shaders
 * wait in the reader. finish() then scales the colours, derives switches the file did not give and
 * links a program when no loaded one is held. Shaders referred to by name must already be in the
 * LoadContext.
 */
#include "effect/kym/file/material.h"

#include "base/colour_space.h"
#include "base/demo_reader.h"
#include "base/dependency_scanner.h"
#include "base/global_file_system.h"
#include "effect/kym/file/kym_keywords.h"
#include "effect/kym/file/kym_messages.h"
#include "effect/kym/file/load_context.h"
#include "effect/kym/file/load_graphics.h"
#include "effect/kym/file/read_values.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace Kyed::Effect::Kym {

namespace {

// Colours given display-referred are made linear when sRGB textures are usable; colours given
// linear are made display-referred when they are not.
Kyen::Rgba displayColor(Kyen::Rgba color) {
    return hasSrgbTextures() ? srgbToLinear(color) : color;
}

Kyen::Rgba linearColor(Kyen::Rgba color) {
    return hasSrgbTextures() ? color : linearToSrgb(color);
}

Kyen::Rgba scaled(Kyen::Rgba color, float factor) {
    return {color.r * factor, color.g * factor, color.b * factor, color.a * factor};
}

bool anyColor(const Kyen::Rgba& color) {
    return color.r != 0 || color.g != 0 || color.b != 0; // a NaN counts as set
}

} // namespace

// Reads one material section into a new material and completes it.
class MaterialReader {
public:
    MaterialReader(DemoReader& reader, LoadContext& context)
        : reader_(reader), context_(context), material_(std::make_unique<Material>()) {
        // While reading, the specular colour is opaque black: the material keyword "spec" gives
        // its red, green and blue, and the specular intensity ("shine") scales all four at the
        // end (so "spec" 1 1 1 with "shine" 0.5 is 0.5 throughout, and no "shine" leaves it 0).
        material_->specular_ = {0, 0, 0, 1};
    }

    std::unique_ptr<Material> read() {
        material_->name_ = readWord(reader_);
        for (;;) {
            const std::string keyword = readWord(reader_);
            if (keyword == MaterialKeyword::end)
                break;
            readEntry(keyword);
        }
        finish();
        // material_ is a member, so it has to be moved out explicitly; this leaves the reader
        // empty and good for one read() only.
        return std::move(material_);
    }

private:
    void readEntry(const std::string& keyword) {
        Material& m = *material_;
        namespace K = MaterialKeyword;
        if (keyword == K::ambient) {
            ambient_ = readScalar<float>(reader_);
        } else if (keyword == K::diffuse) {
            // The alpha already stored is passed in with the new colour, so an earlier alpha
            // keyword is not reset to a default here.
            m.diffuse_ = displayColor(readRgb(m.diffuse_.a));
        } else if (keyword == K::diffuseLinear) {
            m.diffuse_ = linearColor(readRgb(m.diffuse_.a));
        } else if (keyword == K::diffuseIntensity) {
            diffuseIntensity_ = readScalar<float>(reader_);
        } else if (keyword == K::alpha) {
            m.diffuse_.a = readScalar<float>(reader_);
        } else if (keyword == K::specular) {
            m.specular_ = displayColor(readRgb(m.specular_.a));
        } else if (keyword == K::specularLinear) {
            m.specular_ = linearColor(readRgb(m.specular_.a));
        } else if (keyword == K::shine) {
            specularIntensity_ = readScalar<float>(reader_);
        } else if (keyword == K::hardness) {
            // Clamped while still 32 bits wide: narrowing first would turn 300 into 44 and -1 into
            // 255, where this gives 128 and 0.
            m.hardness_ = static_cast<std::uint8_t>(
                std::clamp<std::int32_t>(readScalar<std::int32_t>(reader_), 0, 128));
        } else if (keyword == K::emit) {
            emission_ = readScalar<float>(reader_);
        } else if (keyword == K::shader) {
            readShading();
        } else if (keyword == K::shaderFile) {
            m.shaderFile_ = context_.basePath + readWord(reader_);
            // Loaded at once. If it holds a GL object, finish() does not link the separate vertex
            // and fragment shaders.
            m.program_ = context_.graphics.loadProgram(m.shaderFile_);
        } else if (keyword == K::vertexFile) {
            m.vertexFile_ = context_.basePath + readWord(reader_);
            // The file and object keywords fill the same pointer, so the one read last decides
            // which vertex shader is linked.
            vertexShader_ = context_.graphics.loadShader(GL_VERTEX_SHADER, m.vertexFile_);
        } else if (keyword == K::fragmentFile) {
            m.fragmentFile_ = context_.basePath + readWord(reader_);
            fragmentShader_ = context_.graphics.loadShader(GL_FRAGMENT_SHADER, m.fragmentFile_);
        } else if (keyword == K::vertexObject) {
            vertexShader_ = namedShader(context_.vertexShaders, Message::unknownVertexShader);
        } else if (keyword == K::fragmentObject) {
            fragmentShader_ = namedShader(context_.fragmentShaders, Message::unknownFragmentShader);
        } else if (keyword == K::sphereMap || keyword == K::reflectionSphereMap) {
            readSphereMap();
        } else if (keyword == K::reflectivity) {
            m.reflectivity_ = readScalar<float>(reader_);
        } else if (keyword == K::refractivity) {
            m.refractivity_ = readScalar<float>(reader_);
        } else if (keyword == K::refractionRatio) {
            m.refractionRatio_ = readScalar<float>(reader_);
        } else if (keyword == K::alphaTest) {
            m.alphaTest_ = readScalar<float>(reader_);
        } else if (keyword == K::bumpScale) {
            m.bumpScale_ = readScalar<float>(reader_);
        } else if (!readSwitch(keyword)) {
            // Reached only when readSwitch() has no entry for the keyword either. It cannot be
            // skipped, since the reader does not know how many values follow it.
            fail(Message::unknownCommand, {Reader::material, keyword});
        }
    }

    Kyen::Rgba readRgb(float alpha) {
        const auto rgb = readFloats<3>(reader_);
        return {rgb[0], rgb[1], rgb[2], alpha};
    }

    void readShading() {
        const std::string word = readWord(reader_);
        if (word == ShadingWord::gouraud || word == ShadingWord::standard)
            material_->shading_ = Material::Gouraud;
        else if (word == ShadingWord::phong)
            material_->shading_ = Material::Phong;
        else
            fail(Message::unknownShaderType, {Reader::material, word});
    }

    template <class Map>
    std::shared_ptr<Ky::Shader> namedShader(const Map& shaders, const char* message) {
        const std::string name = readWord(reader_);
        const auto found = shaders.find(name);
        if (found == shaders.end())
            fail(message, {Reader::material, name});
        return found->second;
    }

    void readSphereMap() {
        const std::string name = readWord(reader_);
        // An empty name is consumed without effect: an earlier sphere map and its flag stay as
        // they were.
        if (name.empty())
            return;
        Material& m = *material_;
        m.sphereMapFile_ = context_.basePath + name;
        // compressEnv is taken as it stands now, so its switch has to come before the sphere map
        // in the section to affect this load.
        m.sphereMap_ = context_.graphics.loadSphereMap(m.sphereMapFile_,
                                                       m.flag(MaterialFlag::compressEnv));
        // A second reference, so that fileSphereMap() still gives the file's texture after
        // setSphereMap() replaces the other.
        m.fileSphereMap_ = m.sphereMap_;
        m.setFlag(MaterialFlag::reflectSphere, true);
    }

    bool readSwitch(const std::string& keyword) {
        for (const MaterialSwitch& entry : materialSwitches) {
            if (keyword == entry.keyword) {
                material_->setFlag(entry.bit, readScalar<std::int32_t>(reader_) != 0);
                // Recorded for a value of 0 as well, so that computeSwitch() does not overrule an
                // explicit off.
                givenSwitches_ |= 1u << entry.bit;
                return true;
            }
        }
        return false;
    }

    // The intensities applied, the computed switches set and the program linked.
    void finish() {
        Material& m = *material_;
        // Scaling comes before the switch tests below: "spec" 1 1 1 without "shine" becomes 0
        // here, so specularOn is computed as off.
        m.specular_ = scaled(m.specular_, specularIntensity_);
        m.emission_ = {emission_, emission_, emission_, 1};
        // Alpha is scaled too: an alpha of 0.8 with a diffuse intensity of 0.5 ends as 0.4.
        m.diffuse_ = scaled(m.diffuse_, diffuseIntensity_);
        m.ambient_ = {ambient_, ambient_, ambient_, 1};
        computeSwitch(MaterialFlag::ambientOn, ambient_ != 0);
        computeSwitch(MaterialFlag::diffuseOn, anyColor(m.diffuse_));
        computeSwitch(MaterialFlag::specularOn, anyColor(m.specular_));
        computeSwitch(MaterialFlag::emissionOn, emission_ != 0);
        computeSwitch(MaterialFlag::alphaTestOn, m.alphaTest_ > 0);
        LoadGraphics& graphics = context_.graphics;
        // Links only when no loaded program holds a GL object and at least one shader does. With
        // NoGlLoadGraphics no shader does, so link() is not reached.
        if (!graphics.holdsProgram(m.program_.get()) &&
            (graphics.holdsShader(vertexShader_.get()) ||
             graphics.holdsShader(fragmentShader_.get()))) {
            try {
                m.program_ = graphics.link(vertexShader_, fragmentShader_);
            } catch (const std::exception& error) {
                // The driver's log keeps its lines, as every other link failure's log does.
                throw std::runtime_error(
                    formatMessage(Message::linkFailed, {Reader::material, error.what()}));
            }
        }
    }

    void computeSwitch(unsigned bit, bool value) {
        // If only bit 10 was given, givenSwitches_ is 1024: shifted by 10 it ends in 1, so
        // specularOn keeps the file's value; shifted by 9 it is 2, whose low bit is 0, so
        // diffuseOn is computed.
        if ((givenSwitches_ >> bit & 1u) == 0)
            material_->setFlag(bit, value);
    }

    DemoReader& reader_;
    LoadContext& context_;
    std::unique_ptr<Material> material_;
    // These four wait for finish(), so it does not matter whether an intensity comes before or
    // after its colour. The starting 1 leaves the diffuse colour as read; the starting 0 makes the
    // specular colour black.
    float ambient_ = 0;
    float emission_ = 0;
    float diffuseIntensity_ = 1;
    float specularIntensity_ = 0;
    std::uint32_t givenSwitches_ = 0;
    std::shared_ptr<Ky::Shader> vertexShader_;
    std::shared_ptr<Ky::Shader> fragmentShader_;
};

std::unique_ptr<Material> Material::deserialize(DemoReader& reader, LoadContext& context) {
    // The reader is a temporary, so its own references to the separate shaders are gone once the
    // material is returned.
    return MaterialReader(reader, context).read();
}

void Material::collectFiles(std::set<std::string>& files) const {
    // Holding the shared pointer keeps the file system alive for all the scans below.
    const std::shared_ptr<Kyen::FileSystem> fs = Kyen::globalFileSystem();
    if (!shaderFile_.empty())
        scanProgramDependencies(files, shaderFile_, *fs);
    if (!vertexFile_.empty())
        scanSourceDependencies(files, vertexFile_, *fs);
    if (!fragmentFile_.empty())
        scanSourceDependencies(files, fragmentFile_, *fs);
    files.insert(sphereMapFile_);
}

} // namespace Kyed::Effect::Kym
