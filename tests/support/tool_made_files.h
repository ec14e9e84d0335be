#pragma once
// Test support: files that Debian tools make (sox, oggenc, ffmpeg, convert...), made once per
// test program. The first test that asks for a set of files makes them in a directory of their
// own and keeps them, in memory; every test that asks for the same set gets them written into its
// own scratch directory. A program's tests share the tools' time without sharing a directory;
// nothing outlives the process.

#include "tests/support/read_all.h"
#include "tests/support/scratch_directory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Writes into dir (into its folder folder, when one is given) the files that make wrote into an
// empty directory the first time the process asked for the set named key.
inline void writeFilesMadeOnce(const ScratchDirectory& dir, const std::string& key,
                               const std::function<void(const ScratchDirectory&)>& make,
                               const std::string& folder = "") {
    using Files = std::vector<std::pair<std::string, std::string>>;
    static std::mutex lock;
    static std::map<std::string, Files> made;
    const std::lock_guard<std::mutex> held(lock);
    auto found = made.find(key);
    if (found == made.end()) {
        const ScratchDirectory work;
        make(work);
        Files files;
        for (const auto& entry : std::filesystem::directory_iterator(work.path())) {
            std::ifstream in(entry.path(), std::ios::binary);
            files.emplace_back(entry.path().filename().string(), readAll(in));
        }
        found = made.emplace(key, std::move(files)).first;
    }
    for (const auto& [name, bytes] : found->second) {
        dir.write(folder.empty() ? name : folder + "/" + name, bytes);
    }
}

// Writes into dir (into its folder folder, when one is given) the files the shell commands make
// (their file names relative to the directory they run in), run the first time the process asks
// for the same commands.
inline void makeWithTools(const ScratchDirectory& dir, const std::string& commands,
                          const std::string& folder = "") {
    writeFilesMadeOnce(
        dir, commands,
        [&commands](const ScratchDirectory& work) {
            const std::string command = "cd '" + work.path().string() + "' && " + commands;
            if (std::system(command.c_str()) != 0) {
                throw std::runtime_error("command failed: " + command);
            }
        },
        folder);
}
