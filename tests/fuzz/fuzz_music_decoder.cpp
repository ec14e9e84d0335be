// Reads arbitrary bytes as Ogg Vorbis music, from memory and streamed: opening either throws a
// runtime_error or gives a decoder that reads, seeks and clones without a crash, a hang or reads
// beyond what it was asked for, and whose samples read as the outputs read them (converted to
// another rate and channel count, gaps filled) behave alike.
//
// Every page that the bytes hold gets its checksum set right before decoding, so that a mutation of
// a header page reaches the Vorbis header parsers instead of being dropped with the page; the
// decoder library is built with the fuzzer's coverage instrumentation, so the search is guided by
// the branches it takes inside it.
//
// Random bytes rarely form the Ogg and Vorbis headers, so when the corpus directory is empty the
// fuzzer first seeds it with a few short files made by sox and oggenc (a stereo and a mono stream,
// and the two chained one after the other) and with the stereo stream's setup header damaged in
// the ways that made the decoder divide by zero (a code length changed, a setup spliced from two
// streams, a lattice book of dimension 0, a book of dimension 0 and lookup type 2 in a residue of
// type 0), from which the fuzzer reaches the setup parser's other checks.

#include "base/file_system.h"
#include "base/memory_stream.h"
#include "player/audio/decoding/vorbis_decoder.h"
#include "player/audio/samples/music_sample_source.h"
#include "tests/player/audio/vorbis_setup_editing.h"

#include <ogg/ogg.h>
#include <stdlib.h>
#include <tremor/ivorbisfile.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// Sets the checksum of every whole Ogg page in bytes: of each capture pattern followed by a page
// header whose segment table and body end within the bytes. Pages are taken from the last to the
// first, so that a page found inside another page's body is set before the page that holds it.
void setPageChecksums(std::vector<unsigned char>& bytes) {
    constexpr std::size_t headerBytes = 27;
    constexpr unsigned char capture[] = {'O', 'g', 'g', 'S'};
    for (std::size_t start = bytes.size(); start-- > 0;) {
        unsigned char* header = bytes.data() + start;
        const std::size_t left = bytes.size() - start;
        if (left < headerBytes || std::memcmp(header, capture, sizeof capture) != 0) {
            continue;
        }
        const std::size_t segments = header[26];
        if (left < headerBytes + segments) {
            continue;
        }
        std::size_t bodyBytes = 0;
        for (std::size_t i = 0; i < segments; ++i) {
            bodyBytes += header[headerBytes + i];
        }
        if (left - headerBytes - segments < bodyBytes) {
            continue;
        }
        ogg_page page{};
        page.header = header;
        page.header_len = static_cast<long>(headerBytes + segments);
        page.body = header + page.header_len;
        page.body_len = static_cast<long>(bodyBytes);
        ogg_page_checksum_set(&page);
    }
}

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

// The decoder library's heap, in this build: its sources are compiled with malloc, calloc, realloc
// and free renamed to the functions below, and its ov_open_callbacks renamed so that the one below
// wraps it. The library loses what it read of a chain's links when its open gives up on a later
// link (its link search returns early without freeing them). What an open that failed allocated
// and left behind is freed when it returns: the library holds nothing after a failed open, so the
// blocks are lost ones, and every input then frees all it took; libFuzzer keeps checking for leaks
// after each input, and every other block the library keeps (one this code forgot to clear) is
// reported as a leak. One thread decodes at a time here.
namespace {

struct BlockHeader {
    BlockHeader* previous;
    BlockHeader* next;
    std::uint64_t open; // the open in progress when the block was made; 0 when none was
    std::uint64_t unused;
};
static_assert(sizeof(BlockHeader) % alignof(std::max_align_t) == 0, "blocks stay aligned");

BlockHeader decoderBlocks{&decoderBlocks, &decoderBlocks, 0, 0};
std::uint64_t openInProgress = 0;
std::uint64_t opensMade = 0;

void linkBlock(BlockHeader* block) {
    block->previous = &decoderBlocks;
    block->next = decoderBlocks.next;
    decoderBlocks.next->previous = block;
    decoderBlocks.next = block;
}

void unlinkBlock(BlockHeader* block) {
    block->previous->next = block->next;
    block->next->previous = block->previous;
}

BlockHeader* headerOf(void* memory) {
    return static_cast<BlockHeader*>(memory) - 1;
}

} // namespace

extern "C" void* ky_tremor_malloc(std::size_t bytes) {
    if (bytes > SIZE_MAX - sizeof(BlockHeader)) {
        return nullptr;
    }
    auto* block = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + bytes));
    if (block == nullptr) {
        return nullptr;
    }
    block->open = openInProgress;
    linkBlock(block);
    return block + 1;
}

extern "C" void* ky_tremor_calloc(std::size_t count, std::size_t size) {
    if (size != 0 && count > SIZE_MAX / size) {
        return nullptr;
    }
    void* memory = ky_tremor_malloc(count * size);
    if (memory != nullptr) {
        std::memset(memory, 0, count * size);
    }
    return memory;
}

extern "C" void* ky_tremor_realloc(void* memory, std::size_t bytes) {
    if (memory == nullptr) {
        return ky_tremor_malloc(bytes);
    }
    if (bytes > SIZE_MAX - sizeof(BlockHeader)) {
        return nullptr;
    }
    BlockHeader* block = headerOf(memory);
    unlinkBlock(block);
    auto* moved = static_cast<BlockHeader*>(std::realloc(block, sizeof(BlockHeader) + bytes));
    if (moved == nullptr) {
        linkBlock(block);
        return nullptr;
    }
    linkBlock(moved);
    return moved + 1;
}

extern "C" void ky_tremor_free(void* memory) {
    if (memory == nullptr) {
        return;
    }
    BlockHeader* block = headerOf(memory);
    unlinkBlock(block);
    std::free(block);
}

extern "C" int ky_tremor_ov_open_callbacks(void* source, OggVorbis_File* file, const char* initial,
                                           long initialBytes, ov_callbacks callbacks);

extern "C" int ov_open_callbacks(void* source, OggVorbis_File* file, const char* initial,
                                 long initialBytes, ov_callbacks callbacks) {
    const std::uint64_t open = ++opensMade;
    openInProgress = open;
    const int result = ky_tremor_ov_open_callbacks(source, file, initial, initialBytes, callbacks);
    openInProgress = 0;
    if (result != 0) {
        for (BlockHeader* block = decoderBlocks.next; block != &decoderBlocks;) {
            BlockHeader* next = block->next;
            if (block->open == open) {
                unlinkBlock(block);
                std::free(block);
            }
            block = next;
        }
    }
    return result;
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
    std::vector<unsigned char> music(data, data + size);
    setPageChecksums(music);
    SingleFileSystem files(music.data(), music.size());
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
