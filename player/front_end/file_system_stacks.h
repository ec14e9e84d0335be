#pragma once
// The file-system stacks the player reads its data through: the first stack (the archive "data.ky",
// on Linux above the host's files) and the loading stack, a copy of it on which the loading
// project's fallbacks are pushed while the demo loads.

#include "base/file_system.h"

#include <functional>
#include <memory>
#include <string>

// Whether the host's files lie below "data.ky" in the first stack.
enum class HostFiles {
    Below, // Linux: files beside the program are found where the archive lacks them
    None,  // Windows: the archive alone
};

// The message for a "data.ky" that cannot be opened, made of what keeps it from opening
// (archiveOpenFault: empty when there is no such file).
using ArchiveFailureText = std::function<std::string(const std::string& fault)>;

// Makes the first stack the process-wide file system (with the host's files when asked), then opens
// "data.ky" from the host and pushes it on top. Throws StartupFailure with failureText's message
// when the archive cannot be opened; the stack stays process-wide then.
std::shared_ptr<Kyen::FileSystemStack> makeFirstStack(HostFiles hostFiles,
                                                      const ArchiveFailureText& failureText);

// The Linux player's failure text for makeFirstStack: "failed to load data.ky in FOLDER (the
// working directory)", FOLDER the working directory's absolute path (printable), so that a user
// who ran the player in another folder than data.ky's sees where it looked; then ": " and the
// fault when there is one ("...: it is a folder, not an archive").
std::string dataArchiveFailureHere(const std::string& fault);

// A copy of first (sharing its members), made the process-wide file system.
std::shared_ptr<Kyen::FileSystemStack> makeLoadingStack(const Kyen::FileSystemStack& first);
