#include "base/data_bank.h"

#include "base/archive.h"
#include "base/embedded_archives.h"
#include "base/memory_stream.h"

#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Kyed::Effect {

namespace {

constexpr char definesSuffix[] = "DEFINES";
constexpr std::size_t definesSuffixLength = sizeof definesSuffix - 1;

bool isDefinesName(const char* name) {
    const std::size_t length = std::strlen(name);
    return length >= definesSuffixLength && std::memcmp(name + length - definesSuffixLength,
                                                        definesSuffix, definesSuffixLength) == 0;
}

// The files of the archive built into the program, each descrambled and inflated once and then
// served from memory: a program loads its stage files and includes again and again (every
// program of a make file, every draw configuration), and decoding them each time cost more than
// the rest of the text work. The decoded files stay to process exit, like the archive; a file
// that cannot be read to its end is not kept, so every later open reports it again.
class BuiltInFiles {
public:
    BuiltInFiles()
        : archive_(reinterpret_cast<const char*>(Kyar::Embedded::dataBank),
                   Kyar::Embedded::dataBankSize) {}

    std::unique_ptr<std::istream> openRead(const char* name, std::size_t* sizeOut) {
        const std::string* text = decoded(name);
        if (text == nullptr) {
            return nullptr;
        }
        if (sizeOut) {
            *sizeOut = text->size();
        }
        return Kyar::openMemoryStream(text->data(), text->size());
    }

private:
    // The decoded file, or null when the archive has no such file or cannot deliver it whole.
    // Elements of an unordered_map keep their address when others are added.
    const std::string* decoded(const char* name) {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto found = files_.find(name);
        if (found != files_.end()) {
            return &found->second;
        }
        std::size_t size = 0;
        const auto stream = archive_.openRead(name, &size);
        if (!stream) {
            return nullptr;
        }
        std::string text(size, '\0');
        stream->read(text.data(), static_cast<std::streamsize>(size));
        if (static_cast<std::size_t>(stream->gcount()) != size) {
            return nullptr;
        }
        return &files_.emplace(name, std::move(text)).first->second;
    }

    Kyar::Archive archive_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::string> files_;
};

// Made once, on first use, even when several threads ask at the same time.
BuiltInFiles& builtInFiles() {
    static BuiltInFiles files;
    return files;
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
    if (needsNormalising(name)) {
        return openNormal(normalName(name).c_str(), sizeOut);
    }
    return openNormal(name, sizeOut);
}

std::unique_ptr<std::istream> DataBank::openNormal(const char* name, std::size_t* sizeOut) {
    return files_ != nullptr ? files_->openRead(name, sizeOut)
                             : builtInFiles().openRead(name, sizeOut);
}

std::unique_ptr<std::ostream> DataBank::openWrite(const char*) {
    return nullptr;
}

std::int64_t DataBank::modifiedTime(const char*) {
    return 0;
}

void DataBank::prefetch(const char*) {}

} // namespace Kyed::Effect
