// Reading 32 MiB entries of a KYAR archive in a host file, against the same work done without the
// archive: inflating the same compressed bytes with zlib directly, and reading a plain file of the
// same size with std::ifstream. Each pair runs in the same process over the same bytes, so the
// ratio of their throughputs is the archive's overhead.

#include "base/archive.h"
#include "base/archive_format/archive_writer.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace archive_bench {

namespace {

// 33554432 bytes. It must stay a multiple of 8, since noiseBytes fills its buffer in whole 8-byte
// steps.
constexpr std::size_t entrySize = 32u << 20;

// Shader-like text: compresses about as well as a production's text files.
std::vector<char> textBytes() {
    static const char* const words[] = {"uniform ",  "vec4 ",
                                        "texture2D", "(",
                                        ");\n",      "gl_FragColor",
                                        " = ",       "0.5",
                                        " * ",       "v_tex_coord",
                                        "varying ",  "float ",
                                        "#define ",  "BLEND_LESS",
                                        "\n",        "mat4 ",
                                        "u_mvp",     "1.0 - ",
                                        "dot(",      "normalize(",
                                        ", ",        "lt_spot_cos_cutoff",
                                        "max(",      "0.0"};
    // The fixed seed, with plain remainders in place of a library distribution, gives the same
    // text on every run.
    std::mt19937 random(11);
    std::vector<char> out;
    // The last pass starts below entrySize and adds at most an 18-character word and 3 digits, so
    // the 32 spare bytes rule out a reallocation.
    out.reserve(entrySize + 32);
    while (out.size() < entrySize) {
        const char* word = words[random() % (sizeof words / sizeof *words)];
        out.insert(out.end(), word, word + std::char_traits<char>::length(word));
        if (random() % 7 == 0) {
            const std::string number = std::to_string(random() % 1000);
            out.insert(out.end(), number.begin(), number.end());
        }
    }
    // Cuts the overshoot of the last pass, possibly in the middle of a word or number, so that the
    // entry has exactly the size the readers check for.
    out.resize(entrySize);
    return out;
}

// Pseudo-random bytes from a fixed seed, which deflate could hardly shrink; they serve the stored
// entry and the plain file.
std::vector<char> noiseBytes() {
    std::mt19937_64 random(5);
    std::vector<char> out(entrySize);
    for (std::size_t i = 0; i < entrySize; i += 8) {
        const std::uint64_t value = random();
        std::memcpy(out.data() + i, &value, 8);
    }
    return out;
}

void writeFile(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

// The archive and the reference files, made once and removed at exit.
struct Fixture {
    std::filesystem::path dir;
    // Member initialisers run before the constructor body, so the text is complete when the body
    // compresses it.
    std::vector<char> text = textBytes();
    std::vector<char> compressedText;
    std::string archivePath;
    std::string plainPath;

    Fixture() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ky-archive-bench-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so pattern holds the real directory name
        // only after this call.
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        dir = pattern;
        // The same text and encoding as the "text.glsl" entry below, kept in memory as input for
        // the direct zlib benchmark.
        compressedText = Kyar::deflateBytes(text.data(), text.size(), Kyar::EntryEncoding::Zlib);
        const std::vector<char> noise = noiseBytes();
        Kyar::ArchiveWriter writer;
        writer.add("text.glsl", text.data(), text.size(), Kyar::EntryEncoding::Zlib);
        // Stored without compression, so reading this entry compares with reading the plain file
        // of the same noise.
        writer.add("noise.ogg", noise.data(), noise.size(), Kyar::EntryEncoding::Stored);
        archivePath = (dir / "data.ky").string();
        plainPath = (dir / "noise.ogg").string();
        writeFile(archivePath, writer.build(Kyar::DirectoryLayout::Packed));
        writeFile(plainPath, noise);
    }

    ~Fixture() {
        // The overload with an error code reports a failed removal without throwing; an exception
        // leaving a destructor would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

Fixture& fixture() {
    // Built on the first call and shared by the benchmarks of this file. They call fixture before
    // their timed loops, so the generating, compressing and writing stay out of the measurements.
    static Fixture instance;
    return instance;
}

void readEntry(benchmark::State& state, const char* name) {
    // The archive is opened once, outside the loop: an iteration times openRead and the read of
    // the entry, not the opening of the archive.
    Kyar::Archive archive(fixture().archivePath.c_str());
    std::vector<char> buffer(entrySize);
    for (auto _ : state) {
        std::size_t size = 0;
        auto stream = archive.openRead(name, &size);
        // The order matters: the stream is tested before it is used, and the size is compared
        // before the read, so that no more than the buffer's entrySize bytes are requested.
        if (!stream || size != entrySize ||
            !stream->read(buffer.data(), static_cast<std::streamsize>(size))) {
            state.SkipWithError("entry could not be read");
            // SkipWithError only marks the run as failed; the loop body has to be left explicitly.
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    // Each iteration delivers entrySize uncompressed bytes, so the throughput counts output even
    // for the compressed entry.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * entrySize));
}

void BM_CompressedEntry_OpenRead(benchmark::State& state) {
    readEntry(state, "text.glsl");
}

void BM_CompressedEntry_ZlibDirect(benchmark::State& state) {
    const std::vector<char>& compressed = fixture().compressedText;
    std::vector<char> buffer(entrySize);
    for (auto _ : state) {
        z_stream stream{};
        // 15 is zlib's largest window, and adding 32 makes it detect a zlib or gzip header by
        // itself.
        inflateInit2(&stream, 15 + 32);
        // next_in may be declared without const, but inflate only reads the input, so casting the
        // shared bytes is harmless.
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
        stream.avail_in = static_cast<uInt>(compressed.size());
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = static_cast<uInt>(buffer.size());
        // Input and output are both complete in memory, so a single call can finish the stream.
        const int result = inflate(&stream, Z_FINISH);
        // Released before the result is tested, so the failure path frees the inflate state too.
        inflateEnd(&stream);
        if (result != Z_STREAM_END || stream.total_out != entrySize) {
            state.SkipWithError("inflate failed");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * entrySize));
}

void BM_StoredEntry_OpenRead(benchmark::State& state) {
    readEntry(state, "noise.ogg");
}

void BM_StoredEntry_PlainIfstream(benchmark::State& state) {
    const std::string& path = fixture().plainPath;
    std::vector<char> buffer(entrySize);
    for (auto _ : state) {
        // Opened anew in each iteration, as readEntry opens its entry stream each time; the cost
        // of opening counts on both sides.
        std::ifstream in(path, std::ios::binary);
        if (!in.read(buffer.data(), static_cast<std::streamsize>(entrySize))) {
            state.SkipWithError("file could not be read");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * entrySize));
}

BENCHMARK(BM_CompressedEntry_OpenRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressedEntry_ZlibDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoredEntry_OpenRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoredEntry_PlainIfstream)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace archive_bench
