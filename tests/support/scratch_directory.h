#pragma once
// Test support: a fresh directory under the system's temporary directory, removed with everything
// in it, and a helper that drains a stream.

#include <sys/time.h>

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
        std::string pattern = (std::filesystem::temp_directory_path() / "ky-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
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
            const timeval times[2] = {{second, 0}, {second, 0}};
            if (::utimes(file(name).c_str(), times) != 0)
                throw std::runtime_error("utimes failed");
        }
    }

private:
    std::filesystem::path path_;
};

inline std::string readAll(std::istream& stream) {
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}
