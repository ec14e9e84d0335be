#pragma once
// Test support: a fresh directory under the system's temporary directory, removed with everything
// in it, and a helper that drains a stream.

#include "tests/support/read_all.h"

#ifdef _WIN32
#include <sys/utime.h>
#include <random>
#else
#include <sys/time.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <stdexcept>
#include <string>

class ScratchDirectory {
public:
    ScratchDirectory() {
#ifdef _WIN32
        // Windows' C library has no mkdtemp: a random name, taken only when it is new.
        std::random_device seed;
        std::mt19937 random(seed());
        for (int attempt = 0; path_.empty(); ++attempt) {
            if (attempt == 100)
                throw std::runtime_error("no new scratch directory");
            auto candidate = std::filesystem::temp_directory_path() /
                             ("ky-test-" + std::to_string(random() % 1000000000u));
            if (std::filesystem::create_directory(candidate))
                path_ = candidate;
        }
#else
        std::string pattern = (std::filesystem::temp_directory_path() / "ky-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
#endif
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

    // Writes the file; a second greater than 0 also sets its modification time to that second.
    void write(const std::string& name, const std::string& contents, long second = 0) const {
        std::ofstream(file(name), std::ios::binary) << contents;
        if (second > 0) {
#ifdef _WIN32
            _utimbuf times{second, second};
            if (::_utime(file(name).c_str(), &times) != 0)
                throw std::runtime_error("_utime failed");
#else
            const timeval times[2] = {{second, 0}, {second, 0}};
            if (::utimes(file(name).c_str(), times) != 0)
                throw std::runtime_error("utimes failed");
#endif
        }
    }

private:
    std::filesystem::path path_;
};

