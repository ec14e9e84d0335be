#pragma once
// Benchmark support: a music file made once per run with sox and oggenc in a fresh temporary
// directory, removed at exit.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace MusicBench {

class TemporaryDirectory {
public:
    TemporaryDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ky-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    ~TemporaryDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A stereo 44.1 kHz Ogg Vorbis file of the given length: a different rising sweep on each channel,
// so that no two instants of it hold the same samples.
inline std::string makeSweep(const TemporaryDirectory& dir, int seconds, const std::string& name) {
    const std::string wav = dir.file(name + ".wav");
    const std::string ogg = dir.file(name + ".ogg");
    const std::string command =
        "sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth " + std::to_string(seconds) +
        " sine 100-6000 sine 150-9000 vol 0.5 && oggenc -Q -q 4 -s 4242 -o '" + ogg + "' '" + wav +
        "' && rm '" + wav + "'";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("could not make the music (sox and oggenc are needed)");
    }
    return ogg;
}

} // namespace MusicBench
