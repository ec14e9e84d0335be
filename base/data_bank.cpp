#include "base/data_bank.h"

#include "base/archive.h"
#include "base/embedded_archives.h"
#include "base/memory_stream.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace Kyed::Effect {

namespace {

constexpr char definesSuffix[] = "DEFINES";
constexpr std::size_t definesSuffixLength = sizeof definesSuffix - 1;

bool isDefinesName(const char* name) {
    const std::size_t length = std::strlen(name);
    return length >= definesSuffixLength && std::memcmp(name + length - definesSuffixLength,
                                                        definesSuffix, definesSuffixLength) == 0;
}

// The archive built into the program; the run time makes it once, on first use, even when several
// threads ask at the same time.
Kyar::Archive& builtInArchive() {
    static Kyar::Archive archive(reinterpret_cast<const char*>(Kyar::Embedded::dataBank),
                                 Kyar::Embedded::dataBankSize);
    return archive;
}

// The archive holds every file under one name without "." or ".." segments, while names joined
// to a directory may carry them ("make/../sb/phong-v.glsl" from a make file naming a bank stage).
// Only such names pay for the normalisation.
bool needsNormalising(const char* name) {
    return std::strstr(name, "./") != nullptr;
}

std::string normalName(const char* name) {
    return std::filesystem::path(name).lexically_normal().generic_string();
}

} // namespace

DataBank::DataBank(const char* defines, long length, Kyen::FileSystem* files)
    : defines_(defines != nullptr ? defines : ""), length_(length), files_(files) {}

std::unique_ptr<std::istream> DataBank::openRead(const char* name, std::size_t* sizeOut) {
    if (name == nullptr) {
        return nullptr;
    }
    if (isDefinesName(name)) {
        if (length_ < 1) {
            length_ = static_cast<long>(std::strlen(defines_));
        }
        if (sizeOut) {
            *sizeOut = static_cast<std::size_t>(length_);
        }
        return Kyar::openMemoryStream(defines_, static_cast<std::size_t>(length_));
    }
    Kyen::FileSystem& files = files_ != nullptr ? *files_ : builtInArchive();
    if (needsNormalising(name)) {
        return files.openRead(normalName(name).c_str(), sizeOut);
    }
    return files.openRead(name, sizeOut);
}

std::unique_ptr<std::ostream> DataBank::openWrite(const char*) {
    return nullptr;
}

std::int64_t DataBank::modifiedTime(const char*) {
    return 0;
}

void DataBank::prefetch(const char*) {}

} // namespace Kyed::Effect
