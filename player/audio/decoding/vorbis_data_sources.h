#pragma once
// The two data sources the Vorbis file decoder reads through: the whole file in memory, or a stream
// from a file system. Each is handed to the decoder as an opaque pointer together with its four
// callbacks (read, seek, close, tell), which follow the stdio conventions the decoder expects. The
// close callbacks delete the source, so once the decoder has taken one it owns it.

#include "player/audio/pages/ogg_byte_patches.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <vector>

namespace Kyed::VorbisSources {

// The whole file, shared with the decoder that read it, and a read position.
struct MemorySource {
    std::shared_ptr<const std::vector<char>> buffer;
    std::uint64_t position = 0;
};

// Copies min(size * count, remaining) bytes from the position and advances it; returns the number
// of whole elements copied (bytes when size is 1), 0 at the end.
std::size_t memoryRead(void* destination, std::size_t size, std::size_t count, void* source);
// whence 0, 1 and 2 set the position to offset, position + offset and buffer size + offset; any
// other value leaves it. The position is then clamped to at most the buffer size, taken as an
// unsigned number (so a position before the start lands on the end). Always returns 0.
int memorySeek(void* source, std::int64_t offset, int whence);
long memoryTell(void* source);
// Drops the buffer reference and deletes the source.
int memoryClose(void* source);

// A file-system stream, owned by the source (none once a decoder opened anew took it: reads, seeks
// and tells then fail), and the bytes the decoder reads otherwise than the stream holds them.
struct StreamSource {
    std::unique_ptr<std::istream> stream;
    OggBytePatches patches;
};

// Reads size * count bytes, patched, and returns the number of bytes read; a stream that went bad
// sets errno to EIO and gives 0. A short read at the end of the data leaves the stream usable for seeking.
std::size_t streamRead(void* destination, std::size_t size, std::size_t count, void* source);
// whence 0, 1 and 2 seek from the start, the current position and the end; any other value does
// not move. The seek starts from a clear state (a failed read before it does not make it fail). A
// failed seek clears the stream's state and returns -1, else 0.
int streamSeek(void* source, std::int64_t offset, int whence);
// The stream's read position; -1 when it cannot be told.
long streamTell(void* source);
// Deletes the stream and the source.
int streamClose(void* source);

} // namespace Kyed::VorbisSources
