#include "player/audio/decoding/vorbis_data_sources.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ios>
#include <limits>

namespace Kyed::VorbisSources {

std::size_t memoryRead(void* destination, std::size_t size, std::size_t count, void* source) {
    auto& memory = *static_cast<MemorySource*>(source);
    if (size == 0 || count == 0 || !memory.buffer) {
        return 0;
    }
    const std::uint64_t total = memory.buffer->size();
    const std::uint64_t remaining = total - memory.position;
    // size * count may exceed what size_t holds; anything beyond the remaining bytes is the same.
    const std::uint64_t length =
        count > remaining / size ? remaining : static_cast<std::uint64_t>(size) * count;
    if (length == 0) {
        return 0;
    }
    std::memcpy(destination, memory.buffer->data() + memory.position, length);
    memory.position += length;
    return size == 1 ? length : length / size;
}

int memorySeek(void* source, std::int64_t offset, int whence) {
    auto& memory = *static_cast<MemorySource*>(source);
    const std::uint64_t total = memory.buffer ? memory.buffer->size() : 0;
    // Unsigned arithmetic: a negative result wraps to a huge number and is clamped to the end.
    const auto shift = static_cast<std::uint64_t>(offset);
    switch (whence) {
    case SEEK_SET:
        memory.position = shift;
        break;
    case SEEK_CUR:
        memory.position += shift;
        break;
    case SEEK_END:
        memory.position = total + shift;
        break;
    default:
        break;
    }
    if (memory.position > total) {
        memory.position = total;
    }
    return 0;
}

long memoryTell(void* source) {
    return static_cast<long>(static_cast<MemorySource*>(source)->position);
}

int memoryClose(void* source) {
    delete static_cast<MemorySource*>(source);
    return 0;
}

std::size_t streamRead(void* destination, std::size_t size, std::size_t count, void* source) {
    StreamSource& from = *static_cast<StreamSource*>(source);
    if (!from.stream) {
        errno = EIO;
        return 0;
    }
    std::istream& stream = *from.stream;
    const std::size_t limit = static_cast<std::size_t>(std::numeric_limits<std::streamsize>::max());
    if (size == 0 || count == 0) {
        return 0;
    }
    const std::size_t wanted = count > limit / size ? limit : size * count;
    const std::streampos start = from.patches.empty() ? std::streampos(0) : stream.tellg();
    stream.read(static_cast<char*>(destination), static_cast<std::streamsize>(wanted));
    if (stream.bad()) {
        errno = EIO;
        return 0;
    }
    const auto got = static_cast<std::size_t>(stream.gcount());
    // Reading up to the end sets eof and fail; the decoder still seeks and tells afterwards (it
    // reads the end of the file while it measures its length), so that state is not kept.
    if (stream.fail()) {
        stream.clear();
    }
    if (!from.patches.empty() && start != std::streampos(-1)) {
        applyOggBytePatches(from.patches, static_cast<std::uint64_t>(std::streamoff(start)),
                            static_cast<char*>(destination), got);
    }
    return got;
}

int streamSeek(void* source, std::int64_t offset, int whence) {
    if (!static_cast<StreamSource*>(source)->stream) {
        return -1;
    }
    std::istream& stream = *static_cast<StreamSource*>(source)->stream;
    const auto off = static_cast<std::streamoff>(offset);
    // A read that failed has already been reported; moving elsewhere is a fresh attempt.
    stream.clear();
    switch (whence) {
    case SEEK_SET:
        stream.seekg(off, std::ios::beg);
        break;
    case SEEK_CUR:
        stream.seekg(off, std::ios::cur);
        break;
    case SEEK_END:
        stream.seekg(off, std::ios::end);
        break;
    default:
        break;
    }
    if (stream.fail()) { // fail() covers the bad bit too
        stream.clear();
        return -1;
    }
    return 0;
}

long streamTell(void* source) {
    if (!static_cast<StreamSource*>(source)->stream) {
        return -1;
    }
    std::istream& stream = *static_cast<StreamSource*>(source)->stream;
    return static_cast<long>(stream.tellg());
}

int streamClose(void* source) {
    delete static_cast<StreamSource*>(source);
    return 0;
}

} // namespace Kyed::VorbisSources
