#pragma once
// Where this build keeps the programs and files that tests and benchmarks open: absolute paths
// into the build and source trees. Each program that needs them gets a small source file, written
// by CMake (ky_build_paths in cmake/KyTargets.cmake), that defines the ones it uses, so that no
// other file's compile depends on where the trees lie and a clone elsewhere finds every other
// object in the compiler cache.

namespace KyBuildPaths {

extern const char* const kyarPack;      // the archive packer, tools/kyar-pack
extern const char* const player;        // the player program
extern const char* const winplayer;     // the Windows player, winplayer.exe
extern const char* const dataDir;       // data/ of the build: data.ky and the sample's files
extern const char* const dataArchive;   // data/data.ky of the build
extern const char* const databankDir;   // data/databank of the source tree
extern const char* const loadingDemo;   // data/loading/loading.demo of the source tree
extern const char* const slurmRender;   // scripts/slurm-render.sh of the source tree

} // namespace KyBuildPaths
