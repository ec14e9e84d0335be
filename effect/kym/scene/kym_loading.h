#pragma once
// How model nodes load their file: through the process-wide file system, a failure leaving the
// node without a scene and its text in the log, so that the project still loads.

#include "effect/kym/file/scene.h"

#include <string>

namespace Kyed::Effect::Kym {

// The scene of the file; null for an empty path and when loading fails for any reason (the text
// of a std::exception goes to logMessage).
ScenePtr loadKymLogged(const std::string& path);

} // namespace Kyed::Effect::Kym
