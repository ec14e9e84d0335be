#pragma once
// Reading the projects the player plays: the demo and the loading project with its fallbacks. Both
// front ends load this way; each gives its own music output.

#include "base/file_system.h"
#include "player/project/music_output.h"
#include "player/project/project.h"

#include <cstddef>
#include <memory>

// Reads fileName into a new project through the process-wide file system, with its music (opened by
// openMusic through the same file system: the front end's music output), passing progress on (it
// may be empty). Every exception passes on; the half-read project is freed.
std::unique_ptr<Kyed::Project> loadProject(const char* fileName,
                                           const Kyed::Project::Progress& progress,
                                           const MusicOpener& openMusic);

// Where the loading project came from.
enum class LoadingProjectSource {
    None,           // no attempt gave a project
    LoadingDemo,    // "loading.demo" as the loading stack first held it
    LoadingArchive, // "loading.demo" after the archive "loading.ky" was pushed
    BuiltInArchive, // "loading.demo" after the built-in archive was pushed
};

struct LoadingProject {
    std::unique_ptr<Kyed::Project> project; // null with source None
    LoadingProjectSource source = LoadingProjectSource::None;
};

// The built-in archive's bytes; they must outlive the loading stack (they are not copied).
struct BuiltInArchive {
    const unsigned char* data;
    std::size_t size;
};

// The program's own built-in loading archive.
BuiltInArchive builtInLoadingArchive();

// Loads "loading.demo" (its music opened by openMusic) through the loading stack, which must be the process-wide file system. Each
// failed attempt (any exception) leads to the next: first as the stack stands; then with the
// archive read from "loading.ky" (through the stack) pushed on it; then with builtIn pushed on it.
// The pushed archives stay on the stack, so the demo loaded next sees them too.
//
// A push replaces loadingStack (and the process-wide file system) by a copy with the new member on
// top: image requests of a failed attempt may still read through the previous stack, which is
// therefore never changed under them.
LoadingProject loadLoadingProject(std::shared_ptr<Kyen::FileSystemStack>& loadingStack,
                                  BuiltInArchive builtIn, const MusicOpener& openMusic);
