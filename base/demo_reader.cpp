/*
 * Decodes numbers, counted strings and object references from one input stream, whose format
 * settings it borrows between constructor and destructor. Binary scalars pass through readRaw,
 * which checks the size byte; text scalars come from formatted extraction. The text mode and
 * object id settings must match the stream before the first value is read. readRef looks ids up in
 * a map that registerObject fills, so an object has to be registered before a reference to it is
 * read.
 */
#include "base/demo_reader.h"

#include "base/paths.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <typeinfo>
#include <utility>

namespace Kyed {

namespace {

// Strings grow by at most this much before the bytes for it have arrived.
constexpr std::size_t stringChunkSize = 64 * 1024;

} // namespace

// imbue and flags return the previous settings, which the destructor puts back; skipws lets >>
// step over the newline after the preceding value.
DemoReader::DemoReader(std::istream& stream, std::string basePath, int version)
    : stream_(stream), ids_{{0, nullptr}}, basePath_(std::move(basePath)), version_(version),
      savedLocale_(stream.imbue(std::locale::classic())),
      savedFlags_(stream.flags(std::ios_base::skipws | std::ios_base::dec)) {}

DemoReader::~DemoReader() {
    stream_.flags(savedFlags_);
    stream_.imbue(savedLocale_);
}

void DemoReader::check() const {
    if (stream_.fail()) {
        throw std::runtime_error("stream error");
    }
}

std::string DemoReader::place() const {
    const std::ios_base::iostate state = stream_.rdstate();
    // tellg reports -1 on a failed stream, so the state is cleared for the search and put back at
    // the end.
    stream_.clear();
    const std::streamoff at = stream_.tellg();
    std::string text;
    if (at >= 0 && !textMode_) {
        text = "offset " + std::to_string(at);
    } else if (at >= 0 && stream_.seekg(0)) {
        std::uint64_t line = 1;
        std::streamoff read = 0;
        for (char c = 0; read < at && stream_.get(c); ++read)
            line += c == '\n' ? 1 : 0;
        if (read == at)
            text = "line " + std::to_string(line);
        stream_.clear();
        stream_.seekg(at);
    }
    stream_.clear(state);
    return text;
}

void DemoReader::rethrowWithPlace() const {
    try {
        throw;
    } catch (const std::runtime_error& error) {
        // Only the exact type with the exact text gets a place; derived types such as
        // std::ios_base::failure pass on unchanged.
        if (typeid(error) != typeid(std::runtime_error) ||
            std::strcmp(error.what(), "stream error") != 0)
            throw;
        const std::string at = place();
        if (at.empty())
            throw;
        throw std::runtime_error("stream error at " + at);
    }
}

void DemoReader::readRaw(std::size_t n, void* destination) {
    const auto size = stream_.get();
    if (size == std::istream::traits_type::eof()) {
        return; // get() has failed the stream already
    }
    if (static_cast<std::size_t>(size) != n) {
        stream_.setstate(std::ios_base::failbit);
        return;
    }
    stream_.read(static_cast<char*>(destination), static_cast<std::streamsize>(n));
}

void DemoReader::readString(std::string& destination) {
    std::uint32_t length = 0;
    if (textMode_) {
        stream_ >> length;
    } else {
        readRaw(sizeof length, &length);
    }
    if (stream_.fail()) {
        return;
    }
    if (textMode_) {
        stream_.get(); // the one separator after the length; the bytes may start with blanks
    }
    destination.clear();
    std::size_t remaining = length;
    while (remaining > 0 && !stream_.fail()) {
        // A length of 100,000 is read as 65,536 and then 34,464 bytes.
        const std::size_t step = std::min(remaining, stringChunkSize);
        const std::size_t filled = destination.size();
        destination.resize(filled + step);
        stream_.read(&destination[filled], static_cast<std::streamsize>(step));
        const auto arrived = static_cast<std::size_t>(stream_.gcount());
        if (arrived != step) {
            // Cuts off the zero bytes that resize added but the stream did not fill.
            destination.resize(filled + arrived);
            return;
        }
        remaining -= step;
    }
}

void DemoReader::registerObject(std::uint32_t id, void* object) {
    if (id != 0) {
        ids_[id] = object;
    }
}

void* DemoReader::findObject(std::uint32_t id) const {
    const auto found = ids_.find(id);
    return found == ids_.end() ? nullptr : found->second;
}

// Null can mean a stored 0, an unregistered id or a failed read; the stream state tells the last
// one apart.
void* DemoReader::readRef() {
    if (!objectIds_) {
        stream_.setstate(std::ios_base::failbit);
        throw std::runtime_error("stream error");
    }
    std::uint32_t id = 0;
    read(id);
    if (stream_.fail()) {
        return nullptr;
    }
    return findObject(id);
}

std::string DemoReader::resolvePath(const std::string& name) const {
    return absolutePath(name, basePath_);
}

std::string DemoReader::relativePath(const std::string& name) const {
    return ::relativePath(name, basePath_);
}

} // namespace Kyed
