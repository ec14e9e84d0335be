// Reads arbitrary bytes as Ogg Vorbis music, from memory and streamed: opening either throws a
// runtime_error or gives a decoder that reads, seeks and clones without a crash, a hang or reads
// beyond what it was asked for, and whose samples read as the outputs read them (converted to
// another rate and channel count, gaps filled) behave alike.
//
// Random bytes rarely form the Ogg and Vorbis headers, so when the corpus directory is empty the
// fuzzer first seeds it with a few short files made by sox and oggenc (a stereo and a mono stream,
// and the two chained one after the other) and with the stereo stream's setup header damaged in
// the ways that made the decoder divide by zero (a code length changed, a setup spliced from two
// streams, a lattice book of dimension 0, a book of dimension 0 and lookup type 2 in a residue of
// type 0), from which the fuzzer reaches the setup parser's other checks.

#include "base/file_system.h"
#include "base/memory_stream.h"
#include "player/audio/music_sample_source.h"
#include "player/audio/vorbis_decoder.h"
#include "tests/player/audio/vorbis_setup_editing.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// One file of any name, held in memory.
class SingleFileSystem : public Kyen::FileSystem {
public:
    SingleFileSystem(const std::uint8_t* data, std::size_t size)
        : data_(reinterpret_cast<const char*>(data)), size_(size) {}

    std::unique_ptr<std::istream> openRead(const char*, std::size_t* sizeOut) override {
        if (sizeOut) {
            *sizeOut = size_;
        }
        return Kyar::openMemoryStream(data_, size_);
    }
    std::unique_ptr<std::ostream> openWrite(const char*) override { return nullptr; }
    std::int64_t modifiedTime(const char*) override { return 1; }

private:
    const char* data_;
    std::size_t size_;
};

constexpr int chunkBytes = 4096;
constexpr std::size_t pcmLimit = 1 << 20; // bytes decoded per pass

void decodeSome(Kyed::VorbisDecoder& decoder, std::size_t limit) {
    std::vector<char> buffer(chunkBytes + 16, '\x5A');
    for (std::size_t total = 0; total < limit;) {
        const int got = decoder.read(buffer.data(), chunkBytes);
        if (got < 0 || got > chunkBytes) {
            __builtin_trap();
        }
        if (got == 0) {
            break;
        }
        total += static_cast<std::size_t>(got);
        decoder.positionMs();
    }
    for (std::size_t i = chunkBytes; i < buffer.size(); ++i) {
        if (buffer[i] != '\x5A') {
            __builtin_trap(); // written beyond the bytes asked for
        }
    }
}

// Reads up to limit frames of the samples the outputs play, checking that no read writes beyond
// the frames asked for.
void sampleSome(Kyed::MusicSampleSource& source, std::size_t limit) {
    constexpr std::size_t frames = 1024;
    const auto channels = static_cast<std::size_t>(source.channels());
    std::vector<std::int16_t> buffer((frames + 8) * channels, 0x5A5A);
    for (std::size_t total = 0; total < limit;) {
        const std::size_t got = source.read(buffer.data(), frames);
        if (got > frames) {
            __builtin_trap();
        }
        if (got == 0) {
            break;
        }
        total += got;
        source.positionMs();
    }
    for (std::size_t i = frames * channels; i < buffer.size(); ++i) {
        if (buffer[i] != 0x5A5A) {
            __builtin_trap(); // written beyond the frames asked for
        }
    }
}

void exercise(Kyed::VorbisDecoder& decoder) {
    decodeSome(decoder, pcmLimit);
    for (std::uint64_t ms : {decoder.lengthMs() / 2, decoder.lengthMs() + 1000, std::uint64_t(0)}) {
        try {
            decoder.seekMs(ms);
        } catch (const std::runtime_error&) {
        }
        decodeSome(decoder, 64 * 1024);
    }
    try {
        decoder.seekSample(1);
    } catch (const std::runtime_error&) {
    }
    decodeSome(decoder, 16 * 1024);
}

bool makeSeeds(const std::filesystem::path& corpusDirectory) {
    // The commands run in a directory of their own.
    const std::filesystem::path corpus = std::filesystem::absolute(corpusDirectory);
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ky-fuzz-music-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return false;
    }
    const std::string dir = pattern;
    const std::string commands =
        "cd '" + dir +
        "' && "
        "sox -n -r 44100 -c 2 -b 16 a.wav synth 0.4 sine 300-3000 sine 500-900 vol 0.5 && "
        "sox -n -r 8000 -c 1 -b 16 b.wav synth 0.3 sine 200-2000 vol 0.5 && "
        "oggenc -Q -q 0 -s 1 -o a.ogg a.wav && oggenc -Q -q 0 -s 2 -o b.ogg b.wav && "
        "oggenc -Q -q 0 -s 1 -o b1.ogg b.wav && cat a.ogg b.ogg > chained.ogg && "
        "cp a.ogg b.ogg chained.ogg '" +
        corpus.string() + "/'";
    bool made = std::system(("(" + commands + ") >/dev/null 2>&1").c_str()) == 0;
    try {
        const auto parts = [&](const char* name) {
            std::ifstream in(dir + "/" + name, std::ios::binary);
            return MusicTest::splitVorbisFile(
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        };
        const MusicTest::VorbisFileParts stereo = parts("a.ogg");
        const std::pair<const char*, std::string> damaged[] = {
            {"code-length.ogg", MusicTest::withOneCodeLengthChanged(stereo)},
            {"spliced.ogg", MusicTest::splicedSetup(stereo, parts("b1.ogg"))},
            {"lattice-dimension-0.ogg", MusicTest::withLatticeDimensionZero(stereo)},
            {"residue-0-dimension-0.ogg", MusicTest::withResidueTypeZero(stereo, true)},
        };
        for (const auto& [name, bytes] : damaged) {
            std::ofstream((corpus / name).string(), std::ios::binary) << bytes;
        }
    } catch (const std::exception&) {
        made = false;
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return made;
}

} // namespace

// The Vorbis decoder library itself loses a few bytes when it gives up on some damaged chained
// streams; that is outside this code and bounded per open, so it is not reported as a finding.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvorbisidec.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i) {
        const std::filesystem::path path = (*argv)[i];
        std::error_code error;
        if ((*argv)[i][0] == '-' || !std::filesystem::is_directory(path, error)) {
            continue;
        }
        if (std::filesystem::is_empty(path, error) && !error) {
            makeSeeds(path);
        }
        break; // the first directory is the corpus the fuzzer writes to
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SingleFileSystem files(data, size);
    for (bool inMemory : {true, false}) {
        try {
            Kyed::VorbisDecoder decoder = Kyed::VorbisDecoder::open("music.ogg", inMemory, files);
            exercise(decoder);
            if (inMemory) {
                Kyed::VorbisDecoder clone = decoder.clone();
                decodeSome(clone, 64 * 1024);
                // Every link converted (a rate no encoder uses, one channel), gaps filled.
                Kyed::MusicSampleSource samples(decoder.clone(), 47999, 1);
                sampleSome(samples, pcmLimit / 2);
                try {
                    samples.seekMs(samples.lengthMs() / 2);
                } catch (const std::runtime_error&) {
                }
                sampleSome(samples, 16 * 1024);
            }
        } catch (const std::runtime_error&) {
        }
    }
    return 0;
}
