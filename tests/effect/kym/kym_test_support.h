#pragma once
// Test support for the model-file reader: a stand-in for the reader's GL work that records what it
// was asked, poses of the sRGB texture feature, and loading of writer-made files in both
// encodings from memory.

#include "effect/kym/file/kym_writer.h"
#include "effect/kym/file/load_graphics.h"
#include "effect/kym/file/load_kym.h"
#include "gfx/binding/gl_features.h"
#include "tests/support/memory_file_system.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace KyTest {

namespace Kym = Kyed::Effect::Kym;

// Records every request and makes no GL object: nothing holds a program or shader, so nothing is
// linked.
class RecordingGraphics : public Kym::NoGlLoadGraphics {
public:
    std::shared_ptr<Ky::Shader> compileShader(std::uint32_t type, const std::string& source) override {
        compiled.emplace_back(type, source);
        return nullptr;
    }
    std::shared_ptr<Ky::Program> loadProgram(const std::string& path) override {
        programs.push_back(path);
        return nullptr;
    }
    std::shared_ptr<Ky::Shader> loadShader(std::uint32_t type, const std::string& path) override {
        shaders.emplace_back(type, path);
        return nullptr;
    }
    std::shared_ptr<Ky::Texture> loadSphereMap(const std::string& path, bool compress) override {
        sphereMaps.emplace_back(path, compress);
        return nullptr;
    }
    std::shared_ptr<Ky::Program> link(const std::shared_ptr<Ky::Shader>&,
                                      const std::shared_ptr<Ky::Shader>&) override {
        ++links;
        return nullptr;
    }

    std::vector<std::pair<std::uint32_t, std::string>> compiled;
    std::vector<std::string> programs;
    std::vector<std::pair<std::uint32_t, std::string>> shaders;
    std::vector<std::pair<std::string, bool>> sphereMaps;
    int links = 0;
};

// The feature queries answer as a driver with (or without) usable sRGB textures while alive.
class SrgbPose {
public:
    explicit SrgbPose(bool usable) : pose_(features(usable)) {}

private:
    static Ky::GlFeatures features(bool usable) {
        Ky::GlFeatures features;
        features.version = {2, 1, 0};
        features.glslVersion = {1, 20, 0};
        features.extensions[Ky::GlExtension::ExtFramebufferObject] = true;
        features.extensions[Ky::GlExtension::ExtTextureSrgb] = usable;
        return features;
    }

    Ky::GlFeatureOverride pose_;
};

using SceneBody = std::function<void(Kym::KymWriter&)>;

// A whole file: magic, "scene" and name, the body, "end".
inline std::string kymFile(Kym::KymEncoding encoding, const SceneBody& body,
                           const std::string& sceneName = "scene") {
    Kym::KymWriter writer(encoding);
    writer.magic().beginScene(sceneName);
    body(writer);
    writer.end();
    return writer.bytes();
}

constexpr Kym::KymEncoding bothEncodings[] = {Kym::KymEncoding::Text, Kym::KymEncoding::Binary};

inline const char* encodingName(Kym::KymEncoding encoding) {
    return encoding == Kym::KymEncoding::Text ? "text" : "binary";
}

// Loads files held in memory through a recording seam; every load uses a new modification time,
// so the cache never answers for an earlier file.
class KymLoader {
public:
    Kym::ScenePtr load(const std::string& bytes, const std::string& path = "models/test.kym") {
        files.write(path, bytes, ++time_);
        return Kym::loadKym(path.c_str(), files, graphics);
    }
    Kym::ScenePtr load(Kym::KymEncoding encoding, const SceneBody& body) {
        return load(kymFile(encoding, body));
    }
    // The message of the error that loading throws; "" when it loads.
    std::string error(const std::string& bytes) {
        try {
            load(bytes);
        } catch (const std::exception& failure) {
            return failure.what();
        }
        return "";
    }
    std::string error(Kym::KymEncoding encoding, const SceneBody& body) {
        return error(kymFile(encoding, body));
    }

    MemoryFileSystem files;
    RecordingGraphics graphics;

private:
    std::int64_t time_ = 1000;
};

} // namespace KyTest
