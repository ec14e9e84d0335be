#pragma once
// Loading model files: the scene of a .kym file, shared with every earlier caller that loaded the
// same path at the same modification time while the scene is alive.

#include "effect/kym/file/scene.h"

namespace Kyen {
class FileSystem;
}

namespace Kyed::Effect::Kym {

class LoadGraphics;

// Reads the file through fs (the files it refers to through the process-wide file system) and
// does the GL work through GlLoadGraphics. Throws std::runtime_error (or the graphics layer's
// compile error) on any failure; never returns an empty pointer.
ScenePtr loadKym(const char* path, Kyen::FileSystem& fs);
// The same with the GL work done by graphics.
ScenePtr loadKym(const char* path, Kyen::FileSystem& fs, LoadGraphics& graphics);

// The base path of a file name: everything up to and including its last '/', or when there is
// none its last '\\'; "" when there is neither.
std::string kymBasePath(const std::string& path);

} // namespace Kyed::Effect::Kym
