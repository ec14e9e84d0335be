/*
 * Wraps loadKym so that its exceptions end here: the caller gets a scene or null.
 */
#include "effect/kym/scene/kym_loading.h"

#include "base/file_system.h"
#include "base/global_file_system.h"
#include "base/log.h"
#include "base/text.h"
#include "effect/kym/file/load_kym.h"

#include <exception>

namespace Kyed::Effect::Kym {

ScenePtr loadKymLogged(const std::string& path) {
    if (path.empty())
        return nullptr;
    try {
        // The shared pointer is held until loadKym has returned, so the file system outlives the
        // load.
        if (const std::shared_ptr<Kyen::FileSystem> fs = Kyen::globalFileSystem())
            return loadKym(path.c_str(), *fs);
        logMessage(printableName(path) + ": no file system");
    } catch (const std::exception& error) {
        // The reading errors name the function that failed, not the file.
        logMessage(printableName(path) + ": " + error.what());
    } catch (...) {
    }
    // Reached without a file system and after either handler.
    return nullptr;
}

} // namespace Kyed::Effect::Kym
