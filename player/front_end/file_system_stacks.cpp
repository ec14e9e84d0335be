#include "player/front_end/file_system_stacks.h"

#include "base/archive.h"
#include "base/global_file_system.h"
#include "base/prefetch_file_system.h"
#include "base/text.h"
#include "player/front_end/startup_failure.h"

#include <filesystem>
#include <system_error>

std::shared_ptr<Kyen::FileSystemStack> makeFirstStack(HostFiles hostFiles,
                                                      const std::string& failureText) {
    auto stack = std::make_shared<Kyen::FileSystemStack>();
    // The host's files through the prefetching file system; its cache is never switched on.
    if (hostFiles == HostFiles::Below)
        stack->push_back(std::make_shared<Kyar::PrefetchFileSystem>());
    Kyen::setGlobalFileSystem(stack);

    std::shared_ptr<Kyar::Archive> data;
    try {
        data = std::make_shared<Kyar::Archive>("data.ky");
    } catch (...) {
    }
    if (data == nullptr)
        throw StartupFailure(failureText);
    stack->push_back(std::move(data));
    return stack;
}

std::string dataArchiveFailureHere() {
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    return "failed to load data.ky in " +
           (error ? std::string("the working directory")
                  : printableName(here.string()) + " (the working directory)");
}

std::shared_ptr<Kyen::FileSystemStack> makeLoadingStack(const Kyen::FileSystemStack& first) {
    auto loading = std::make_shared<Kyen::FileSystemStack>(first);
    Kyen::setGlobalFileSystem(loading);
    return loading;
}
