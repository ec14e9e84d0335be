#include "player/audio/pages/music_kind.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace Kyed {

namespace {

// The smallest Ogg Vorbis file: a page header of one segment and a 30-byte identification header.
constexpr std::size_t smallestVorbisFile = 28 + 30;

bool startsWith(const char* bytes, std::size_t size, const char* text, std::size_t length) {
    return size >= length && std::memcmp(bytes, text, length) == 0;
}

struct Kind {
    const char* start;
    std::size_t length;
    const char* name;
};

// The first packets of the streams Ogg files carry besides Vorbis.
const Kind oggStreams[] = {{"OpusHead", 8, "Opus"},
                           {"\x7f"
                            "FLAC",
                            5, "FLAC"},
                           {"Speex   ", 8, "Speex"},
                           {"\x80theora", 7, "Theora video"},
                           {"fishead", 7, "an Ogg Skeleton"}};

// The kind of a file that is not Ogg.
const char* otherKind(const char* bytes, std::size_t size) {
    if (startsWith(bytes, size, "fLaC", 4)) {
        return "FLAC";
    }
    if (startsWith(bytes, size, "RIFF", 4) && size >= 12 &&
        std::memcmp(bytes + 8, "WAVE", 4) == 0) {
        return "WAV";
    }
    const auto* u = reinterpret_cast<const unsigned char*>(bytes);
    // An ID3 tag, or an MPEG audio frame's sync and layer III.
    if (startsWith(bytes, size, "ID3", 3) ||
        (size >= 2 && u[0] == 0xff && (u[1] & 0xe0) == 0xe0 && (u[1] & 0x06) == 0x02)) {
        return "MP3";
    }
    return nullptr;
}

std::string holds(const std::string& what) {
    return "vorbis: the file holds " + what + "; the player plays Vorbis";
}

} // namespace

std::string musicKindRefusal(const char* bytes, std::size_t size, std::size_t fileSize) {
    if (fileSize < smallestVorbisFile) {
        return "vorbis: the file holds " + std::to_string(fileSize) +
               (fileSize == 1 ? " byte" : " bytes") + "; too short for Ogg Vorbis";
    }
    if (const char* kind = otherKind(bytes, size)) {
        return holds(kind);
    }
    if (!startsWith(bytes, size, "OggS", 4) || size < 27) {
        return "";
    }
    // The first page as it lies, whether or not its checksum holds.
    const auto segments = static_cast<std::size_t>(static_cast<unsigned char>(bytes[26]));
    if (size < 27 + segments) {
        return "";
    }
    std::size_t bodyBytes = 0;
    for (std::size_t i = 0; i < segments; ++i) {
        bodyBytes += static_cast<unsigned char>(bytes[27 + i]);
    }
    const char* body = bytes + 27 + segments;
    const std::size_t bodyAvailable = std::min(bodyBytes, size - 27 - segments);
    for (const Kind& kind : oggStreams) {
        if (startsWith(body, bodyAvailable, kind.start, kind.length)) {
            return holds(kind.name);
        }
    }
    if (!startsWith(body, bodyAvailable, "\x01vorbis", 7) || bodyAvailable < bodyBytes) {
        return "";
    }
    std::vector<unsigned char> header(bytes, bytes + 27 + segments);
    ogg_page page{};
    page.header = header.data();
    page.header_len = static_cast<long>(header.size());
    page.body = reinterpret_cast<unsigned char*>(const_cast<char*>(body));
    page.body_len = static_cast<long>(bodyBytes);
    ogg_page_checksum_set(&page); // (writes the header's copy only)
    if (std::memcmp(header.data() + 22, bytes + 22, 4) != 0) {
        return "vorbis: Invalid Ogg data: the page of a Vorbis stream's identification header is "
               "damaged";
    }
    return "";
}

} // namespace Kyed
