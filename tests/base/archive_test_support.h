#pragma once
// Test support for archives: archives written in-process with the format library's writer, and the
// three ways of opening one (host file, handed-over buffer, borrowed memory).

#include "base/archive.h"
#include "base/archive_format/archive_writer.h"
#include "tests/support/scratch_directory.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace ArchiveTest {

struct File {
    std::string name;
    std::string contents;
    Kyar::EntryEncoding encoding;
};

inline std::vector<char> pack(const std::vector<File>& files, Kyar::DirectoryLayout layout) {
    Kyar::ArchiveWriter writer;
    for (const File& file : files) {
        writer.add(file.name, file.contents.data(), file.contents.size(), file.encoding);
    }
    return writer.build(layout);
}

// Bytes that compress poorly (a fixed pseudo-random sequence).
inline std::string noise(std::size_t size, std::uint32_t seed = 1) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

// Text that compresses well but not trivially.
inline std::string text(std::size_t size) {
    std::string out;
    std::mt19937 random(7);
    static const char* const words[] = {"uniform ", "vec4 ",        "texture2D", "(",
                                        ");\n",     "gl_FragColor", " = ",       "0.5",
                                        " * ",      "v_tex_coord",  "varying ",  "float "};
    while (out.size() < size) {
        out += words[random() % (sizeof words / sizeof *words)];
    }
    out.resize(size);
    return out;
}

enum class Holder { HostFile, Buffer, Memory };

inline std::ostream& operator<<(std::ostream& out, Holder holder) {
    switch (holder) {
    case Holder::HostFile:
        return out << "host file";
    case Holder::Buffer:
        return out << "handed-over buffer";
    case Holder::Memory:
        return out << "borrowed memory";
    }
    return out;
}

inline constexpr Holder allHolders[] = {Holder::HostFile, Holder::Buffer, Holder::Memory};

// Opens the bytes as an archive held the given way. bytes must outlive the archive (the memory
// holder borrows them); the host file is written into dir.
inline Kyar::Archive openArchive(Holder holder, const std::vector<char>& bytes,
                                 const ScratchDirectory& dir,
                                 const std::string& fileName = "archive.ky") {
    switch (holder) {
    case Holder::HostFile:
        dir.write(fileName, std::string(bytes.begin(), bytes.end()));
        return Kyar::Archive(dir.file(fileName).c_str());
    case Holder::Buffer:
        return Kyar::Archive(std::make_unique<std::vector<char>>(bytes));
    case Holder::Memory:
        break;
    }
    return Kyar::Archive(bytes.data(), bytes.size());
}

inline std::string readEntry(Kyen::FileSystem& fs, const char* name) {
    auto bytes = readFile(name, fs);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<null>");
}

} // namespace ArchiveTest
