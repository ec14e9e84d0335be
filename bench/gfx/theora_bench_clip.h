#pragma once
// The Theora benchmarks' clip: 640x360 at 25 frames per second, ten seconds of ffmpeg's testsrc2
// encoded with libtheora bit-exact, made once in a fresh temporary directory that is removed at
// exit. Its path is empty when it could not be made.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace TheoraBench {

inline constexpr int clipFrames = 250;

class Clip {
public:
    Clip() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ky-bench-theora-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        directory_ = pattern;
        path_ = (directory_ / "clip.ogv").string();
        const std::string make =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi "
            "-i testsrc2=size=640x360:rate=25:duration=10 -pix_fmt yuv420p -c:v libtheora "
            "-q:v 7 -fflags +bitexact -flags:v +bitexact -serial_offset 0 '" +
            path_ + "'";
        if (std::system(make.c_str()) != 0)
            path_.clear();
    }
    ~Clip() {
        std::error_code ignored;
        if (!directory_.empty())
            std::filesystem::remove_all(directory_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::filesystem::path directory_;
    std::string path_;
};

inline const Clip& clip() {
    static Clip made;
    return made;
}

} // namespace TheoraBench
