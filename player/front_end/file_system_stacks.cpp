/*
 * Builds the stacks that file lookups go through and installs each as the process-wide file
 * system. The first stack is installed before its archive is opened and pushed. The loading stack
 * starts as a copy of it, so what is pushed there later leaves the first stack alone.
 */
#include "player/front_end/file_system_stacks.h"

#include "base/archive.h"
#include "base/global_file_system.h"
#include "base/prefetch_file_system.h"
#include "base/text.h"
#include "player/front_end/archive_fault.h"
#include "player/front_end/startup_failure.h"

#include <exception>
#include <filesystem>
#include <system_error>

std::shared_ptr<Kyen::FileSystemStack> makeFirstStack(HostFiles hostFiles,
                                                      const ArchiveFailureText& failureText) {
    auto stack = std::make_shared<Kyen::FileSystemStack>();
    // The host's files through the prefetching file system; its cache is never switched on.
    if (hostFiles == HostFiles::Below)
        stack->push_back(std::make_shared<Kyar::PrefetchFileSystem>());
    // The global file system and this function share one stack object, so the archive pushed below
    // shows up there without a second call.
    Kyen::setGlobalFileSystem(stack);

    const char* const path = "data.ky";
    std::shared_ptr<Kyar::Archive> data;
    std::string thrownText;
    try {
        data = std::make_shared<Kyar::Archive>(path);
    } catch (const std::exception& failure) {
        thrownText = failure.what();
    } catch (...) {
    }
    // Both handlers end here with data still null; an exception not derived from std::exception
    // leaves thrownText empty.
    if (data == nullptr)
        throw StartupFailure(failureText(archiveOpenFault(path, thrownText)));
    stack->push_back(std::move(data));
    return stack;
}

std::string dataArchiveFailureHere(const std::string& fault) {
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    // If the working directory cannot be determined, the message names it only in words.
    return "failed to load data.ky in " +
           (error ? std::string("the working directory")
                  : printableName(here.string()) + " (the working directory)") +
           (fault.empty() ? "" : ": " + fault);
}

std::shared_ptr<Kyen::FileSystemStack> makeLoadingStack(const Kyen::FileSystemStack& first) {
    auto loading = std::make_shared<Kyen::FileSystemStack>(first);
    Kyen::setGlobalFileSystem(loading);
    return loading;
}
