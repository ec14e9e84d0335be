#pragma once
// The file-system stacks the player reads its data through: the first stack (host files below the
// archive "data.ky") and the loading stack, a copy of it on which the loading project's fallbacks
// are pushed while the demo loads.

#include "base/file_system.h"

#include <memory>

// Makes a stack holding the host's files the process-wide file system, then opens "data.ky" from
// the host and pushes it on top. Throws StartupFailure("failed to load data.ky") when the archive
// cannot be opened; the stack stays process-wide then.
std::shared_ptr<Kyen::FileSystemStack> makeFirstStack();

// A copy of first (sharing its members), made the process-wide file system.
std::shared_ptr<Kyen::FileSystemStack> makeLoadingStack(const Kyen::FileSystemStack& first);
