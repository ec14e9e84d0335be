/*
 * Loads projects through the process-wide file system and finds the loading screen's project by
 * trying three sources in turn. Each fallback puts one more archive on the loading stack and then
 * loads the same file name again, so the lookup itself never changes, only what lies on top.
 * Failures of a source are swallowed and lead to the next one, whereas loadProject lets them pass
 * to its caller.
 */
#include "player/front_end/project_loading.h"

#include "base/archive.h"
#include "base/global_file_system.h"
#include "player/front_end/built_in_loading_archive.h"

#include <vector>

namespace {

const char* const loadingProjectName = "loading.demo";

// Any exception counts as a source without a usable project; the empty progress means that nothing
// is reported and nothing can stop this load.
std::unique_ptr<Kyed::Project> tryLoadingProject(const MusicOpener& openMusic) {
    try {
        return loadProject(loadingProjectName, {}, openMusic);
    } catch (...) {
        return nullptr;
    }
}

// Puts archive on top of a copy of the loading stack and makes the copy the process-wide file
// system.
void pushOnLoadingStack(std::shared_ptr<Kyen::FileSystemStack>& loadingStack,
                        std::shared_ptr<Kyen::FileSystem> archive) {
    // Growing a copy leaves the earlier stack unchanged for whoever still holds it.
    auto grown = std::make_shared<Kyen::FileSystemStack>(*loadingStack);
    grown->push_back(std::move(archive));
    Kyen::setGlobalFileSystem(grown);
    // The caller's pointer follows, so the next push builds on this stack and not on the older
    // one.
    loadingStack = std::move(grown);
}

// The archive "loading.ky" read into memory through the process-wide file system; null when it
// is absent or is no archive.
std::shared_ptr<Kyen::FileSystem> readLoadingArchive() {
    try {
        const std::shared_ptr<Kyen::FileSystem> fileSystem = Kyen::globalFileSystem();
        std::unique_ptr<std::vector<char>> bytes = readFile("loading.ky", *fileSystem);
        if (bytes == nullptr)
            return nullptr;
        // The archive takes over the bytes, so the file is not needed again after this.
        return std::make_shared<Kyar::Archive>(std::move(bytes));
    } catch (...) {
        return nullptr;
    }
}

std::shared_ptr<Kyen::FileSystem> openBuiltInArchive(BuiltInArchive builtIn) {
    try {
        return std::make_shared<Kyar::Archive>(reinterpret_cast<const char*>(builtIn.data),
                                               builtIn.size);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

std::unique_ptr<Kyed::Project> loadProject(const char* fileName,
                                           const Kyed::Project::Progress& progress,
                                           const MusicOpener& openMusic) {
    auto project = std::make_unique<Kyed::Project>(openMusic);
    // Held for the whole load: the reader's file system cannot go away under it.
    const std::shared_ptr<Kyen::FileSystem> fileSystem = Kyen::globalFileSystem();
    // If this throws, the half-loaded project is freed with its unique_ptr.
    Kyed::Project::load(*project, fileName, true, *fileSystem, progress);
    return project;
}

BuiltInArchive builtInLoadingArchive() {
    return {Kyar::Embedded::loadingArchive, Kyar::Embedded::loadingArchiveSize};
}

// loadingStack must already be the process-wide file system: the first attempt reads through the
// global one, while the pushes copy this one.
LoadingProject loadLoadingProject(std::shared_ptr<Kyen::FileSystemStack>& loadingStack,
                                  BuiltInArchive builtIn, const MusicOpener& openMusic) {
    LoadingProject result;
    if ((result.project = tryLoadingProject(openMusic))) {
        result.source = LoadingProjectSource::LoadingDemo;
        return result;
    }
    // This archive stays on the stack even when its project fails to load.
    if (auto archive = readLoadingArchive()) {
        pushOnLoadingStack(loadingStack, std::move(archive));
        if ((result.project = tryLoadingProject(openMusic))) {
            result.source = LoadingProjectSource::LoadingArchive;
            return result;
        }
    }
    // Pushed above a "loading.ky" that failed, so the built-in "loading.demo" is the one found.
    if (auto archive = openBuiltInArchive(builtIn)) {
        pushOnLoadingStack(loadingStack, std::move(archive));
        if ((result.project = tryLoadingProject(openMusic)))
            result.source = LoadingProjectSource::BuiltInArchive;
    }
    // When all three sources fail, project is null and source was never assigned here, so callers
    // must test project first.
    return result;
}
