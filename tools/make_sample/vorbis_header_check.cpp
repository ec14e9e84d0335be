#include "tools/make_sample/vorbis_header_check.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace SampleProduction {

namespace {

// The fixed part of an Ogg page header, up to its segment count.
constexpr std::size_t pageHeaderSize = 27;
constexpr std::uint8_t beginOfStreamFlag = 0x02;
// Packet type 1 and "vorbis", then the version (u32), the channels (u8) and the rate (u32).
constexpr std::size_t identificationSize = 7 + 4 + 1 + 4;

std::uint32_t littleEndian32(const unsigned char* bytes) {
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

} // namespace

bool beginsOggVorbisStream(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A page header, at most 255 segment sizes and the start of the first packet.
    std::vector<unsigned char> head(pageHeaderSize + 255 + identificationSize);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got < pageHeaderSize || std::memcmp(head.data(), "OggS", 4) != 0 || head[4] != 0 ||
        (head[5] & beginOfStreamFlag) == 0)
        return false;
    const std::size_t segments = head[26];
    const std::size_t packet = pageHeaderSize + segments;
    if (segments == 0 || got < packet + identificationSize)
        return false;
    const unsigned char* identification = head.data() + packet;
    return std::memcmp(identification, "\x01vorbis", 7) == 0 &&
           littleEndian32(identification + 7) == 0 && identification[11] != 0 &&
           littleEndian32(identification + 12) != 0;
}

} // namespace SampleProduction
