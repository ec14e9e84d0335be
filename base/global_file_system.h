#pragma once

#include "base/file_system.h"

#include <memory>

namespace Kyen {

// The process-wide file system. It starts as the host's files (a DirectFileSystem, made on first
// use) and is replaced by the front end's stack at start-up.
//
// The result is the caller's own reference: work that opens files (for example a queued image
// request) keeps it until done, so a replacement meanwhile cannot free the file system under it.
// Never null.
std::shared_ptr<FileSystem> globalFileSystem();

// Replaces the process-wide file system; readers holding the previous one keep it alive. A null
// pointer restores a fresh DirectFileSystem.
void setGlobalFileSystem(std::shared_ptr<FileSystem> fileSystem);

} // namespace Kyen
