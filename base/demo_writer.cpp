/*
 * Encodes values, counted strings and object references onto one output stream in the form
 * DemoReader expects. String lengths and object ids go through the scalar write, so the text or
 * binary choice applies to them too. Both mode settings belong before the first value, since the
 * writer does not record them in the stream.
 */
#include "base/demo_writer.h"

#include "base/paths.h"

#include <cstring>
#include <limits>
#include <utility>

namespace Kyed {

// Precision is saved as well because write sets it to 9 for floats in text mode.
DemoWriter::DemoWriter(std::ostream& stream, std::string basePath)
    : stream_(stream), ids_{{nullptr, 0}}, basePath_(std::move(basePath)),
      savedLocale_(stream.imbue(std::locale::classic())),
      savedFlags_(stream.flags(std::ios_base::dec)), savedPrecision_(stream.precision()) {}

DemoWriter::~DemoWriter() {
    stream_.precision(savedPrecision_);
    stream_.flags(savedFlags_);
    stream_.imbue(savedLocale_);
}

void DemoWriter::writeRaw(std::size_t n, const void* source) {
    if (n > std::numeric_limits<std::uint8_t>::max()) {
        stream_.setstate(std::ios_base::failbit); // the size byte cannot hold it
        return;
    }
    stream_.put(static_cast<char>(n));
    stream_.write(static_cast<const char*>(source), static_cast<std::streamsize>(n));
}

void DemoWriter::writeString(const std::string& text) {
    writeBytes(text.data(), text.size());
}

void DemoWriter::writeString(const char* text) {
    if (text == nullptr) {
        stream_.setstate(std::ios_base::failbit);
        return;
    }
    writeBytes(text, std::strlen(text));
}

void DemoWriter::writeBytes(const char* bytes, std::size_t length) {
    if (length > std::numeric_limits<std::uint32_t>::max()) {
        stream_.setstate(std::ios_base::failbit);
        return;
    }
    // In text mode "abc" becomes "3\nabc\n"; the newline after the bytes is not part of the count.
    writeU32(static_cast<std::uint32_t>(length));
    stream_.write(bytes, static_cast<std::streamsize>(length));
    if (textMode_) {
        stream_.put('\n');
    }
}

std::uint32_t DemoWriter::objectId(const void* object) {
    // An object already known keeps its id and nextId_ stays put; the constructor enters null, so
    // it gives 0 and uses up no id.
    const auto [entry, added] = ids_.try_emplace(object, nextId_);
    if (added) {
        ++nextId_;
    }
    return entry->second;
}

bool DemoWriter::hasObjectId(const void* object) const {
    return ids_.count(object) != 0;
}

void DemoWriter::writeRef(const void* object) {
    if (objectIds_) {
        writeU32(objectId(object));
        return;
    }
    // Always 8 bytes, whatever the width of a pointer on this host.
    const std::uint64_t pointerValue = reinterpret_cast<std::uintptr_t>(object);
    writeRaw(sizeof pointerValue, &pointerValue);
}

std::string DemoWriter::relativePath(const std::string& name) const {
    return ::relativePath(name, basePath_);
}

std::string DemoWriter::resolvePath(const std::string& name) const {
    return absolutePath(name, basePath_);
}

} // namespace Kyed
