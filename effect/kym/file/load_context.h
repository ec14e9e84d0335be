#pragma once
// What one scene read shares between its sections: the material list that mesh material names are
// resolved against, the scene's named vertex and fragment shaders, the lamps by name, the base
// path of referenced files and the seam that does the GL work.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Ky {
class Shader;
}

namespace Kyed::Effect::Kym {

class Lamp;
class LoadGraphics;
class Material;

class LoadContext {
public:
    LoadContext(LoadGraphics& graphics, std::string basePath)
        : graphics(graphics), basePath(std::move(basePath)) {}

    LoadGraphics& graphics;
    // Prefix of every file name the scene refers to (plain concatenation).
    const std::string basePath;
    // Null until the scene's first "materials" section.
    const std::vector<std::unique_ptr<Material>>* materials = nullptr;
    std::unordered_map<std::string, std::shared_ptr<Ky::Shader>> vertexShaders{10};
    std::unordered_map<std::string, std::shared_ptr<Ky::Shader>> fragmentShaders{10};
    std::unordered_map<std::string, const Lamp*> lamps{10};
};

} // namespace Kyed::Effect::Kym
