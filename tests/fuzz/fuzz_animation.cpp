// Reads arbitrary bytes as an Ogg Theora video and as a pair of sequence file names: opening the
// video either throws a runtime_error or gives an animation whose frames decode and convert, in
// any order and in either output, without a crash, a hang or a read outside the decoder's planes;
// the names give a frame count and frame names without a crash.
//
// Random bytes rarely form the Ogg and Theora headers, so when the corpus directory is empty the
// fuzzer first seeds it with a few short clips that ffmpeg encodes with libtheora (4:2:0, an odd
// size in 4:4:4, and a Vorbis stream before the video).

#include "base/file_system.h"
#include "base/memory_stream.h"
#include "gfx/video/anim_sequence.h"
#include "gfx/video/anim_theora.h"
#include "tests/fuzz/corpus_directory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

// One file of any name, held in memory.
class SingleFileSystem : public Kyen::FileSystem {
public:
    SingleFileSystem(const std::uint8_t* data, std::size_t size)
        : data_(reinterpret_cast<const char*>(data)), size_(size) {}

    std::unique_ptr<std::istream> openRead(const char*, std::size_t* sizeOut) override {
        if (sizeOut)
            *sizeOut = size_;
        return Kyar::openMemoryStream(data_, size_);
    }
    std::unique_ptr<std::ostream> openWrite(const char*) override { return nullptr; }
    std::int64_t modifiedTime(const char*) override { return 1; }

private:
    const char* data_;
    std::size_t size_;
};

// Pictures above this many bytes in the four-channel output are only decoded in RGB, keeping
// every allocation under the fuzzer's limit.
constexpr std::size_t largestYcbcrPicture = 64u << 20;

void playVideo(const std::uint8_t* data, std::size_t size) {
    auto files = std::make_shared<SingleFileSystem>(data, size);
    Ky::AnimTheora animation(false, false);
    try {
        animation.open("video.ogv", files);
    } catch (const std::runtime_error&) {
        return;
    }
    animation.prepare();
    const std::int32_t count = animation.frameCount();
    const Ky::Image* image = animation.decodeFrame(0);
    if (image != nullptr &&
        std::size_t(image->width()) * image->height() * 4 <= largestYcbcrPicture) {
        animation.setYcbcrOutput(size % 2 == 0);
        animation.setLinearOutput(size % 4 == 1);
    }
    const std::int32_t frames[] = {1, 2, count / 2, count - 1, 3, count / 3, 0, -1, 200};
    for (std::int32_t frame : frames)
        animation.decodeFrame(frame);
    animation.release();
    animation.prepare();
    animation.decodeFrame(count - 2);
}

void parseNames(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 512));
    const std::size_t split = text.find('\n');
    Ky::AnimSequence sequence(false);
    sequence.parsePattern(text.substr(0, split),
                          split == std::string::npos ? std::string() : text.substr(split + 1));
    const std::int32_t count = sequence.frameCount();
    for (std::int32_t frame : {0, 1, count - 1, count, -1, -count - 3})
        sequence.frameFileName(frame);
    double position = 0.0;
    std::memcpy(&position, data, std::min(size, sizeof position));
    double fraction = 0.0;
    if (sequence.frameIndexAt(position, &fraction) >= std::uint32_t(count > 0 ? count : 1))
        __builtin_trap();
}

bool makeSeeds(const std::string& corpus) {
    const std::string ffmpeg = "ffmpeg -nostdin -hide_banner -loglevel error -y ";
    const std::string theora = " -c:v libtheora -g 4 -fflags +bitexact -flags:v +bitexact "
                               "-flags:a +bitexact -serial_offset 0 '" +
                               corpus;
    const std::string commands =
        ffmpeg + "-f lavfi -i testsrc=size=32x32:rate=10:duration=1 -pix_fmt yuv420p" + theora +
        "/seed420.ogv' && " + ffmpeg +
        "-f lavfi -i testsrc=size=22x18:rate=10:duration=0.6 -pix_fmt yuv444p" + theora +
        "/seed444.ogv' && " + ffmpeg +
        "-f lavfi -i sine=duration=0.3 -f lavfi -i testsrc=size=32x32:rate=10:duration=0.5 "
        "-map 0:a -map 1:v -c:a libvorbis -pix_fmt yuv420p" +
        theora + "/seed_audio.ogv'";
    return std::system(("(" + commands + ") >/dev/null 2>&1").c_str()) == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const std::optional<std::string> corpus = FuzzSupport::corpusDirectory(*argc, *argv);
    std::error_code error;
    if (corpus && std::filesystem::is_empty(*corpus, error) && !error)
        makeSeeds(*corpus);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    playVideo(data, size);
    parseNames(data, size);
    return 0;
}
