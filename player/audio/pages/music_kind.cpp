#include "player/audio/pages/music_kind.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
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

// The audio codecs a Matroska file names by their codec IDs.
const Kind matroskaCodecs[] = {{"A_VORBIS", 8, "Vorbis"}, {"A_OPUS", 6, "Opus"},
                               {"A_FLAC", 6, "FLAC"},     {"A_AAC", 5, "AAC"},
                               {"A_MPEG/L3", 9, "MP3"},   {"A_MPEG/L2", 9, "MPEG layer II audio"}};

// A Matroska file (WebM is one): its EBML header's document type, at most this far in.
constexpr std::size_t ebmlHeaderBytes = 64;

// "WebM" or "Matroska", and the first audio codec named in the bytes, for a file that begins with
// an EBML header; "" for any other.
std::string matroskaKind(const char* bytes, std::size_t size) {
    if (!startsWith(bytes, size, "\x1a\x45\xdf\xa3", 4)) {
        return "";
    }
    // The document type: its element (0x4282) and a size of one byte, then the text.
    const std::string header(bytes, std::min(size, ebmlHeaderBytes));
    const std::size_t type = header.find("\x42\x82\x84webm");
    const std::string container = type == std::string::npos ? "Matroska" : "WebM";
    const std::string_view all(bytes, size);
    const Kind* codec = nullptr;
    std::size_t first = std::string_view::npos;
    for (const Kind& kind : matroskaCodecs) {
        const std::size_t at = all.find(std::string_view(kind.start, kind.length));
        if (at < first) {
            first = at;
            codec = &kind;
        }
    }
    return codec == nullptr ? container : std::string(codec->name) + " in " + container;
}

// The MPEG audio layer (1 to 3) of a frame header at the bytes; 0 when they hold none (its sync,
// a version, a layer, a bit rate and a sampling rate that are not reserved).
int mpegAudioLayer(const unsigned char* u, std::size_t size) {
    if (size < 4 || u[0] != 0xff || (u[1] & 0xe0) != 0xe0 || (u[1] & 0x18) == 0x08 ||
        (u[1] & 0x06) == 0 || (u[2] & 0xf0) == 0xf0 || (u[2] & 0x0c) == 0x0c) {
        return 0;
    }
    return 4 - ((u[1] >> 1) & 3);
}

const char* mpegAudioKind(int layer) {
    return layer == 1 ? "MPEG layer I audio" : layer == 2 ? "MPEG layer II audio" : "MP3";
}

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
    // An ID3 tag: the MPEG audio after it (its size is four 7-bit bytes; a footer of 10 bytes
    // follows when flagged), MP3 when it lies beyond the bytes.
    if (startsWith(bytes, size, "ID3", 3)) {
        if (size < 10) {
            return "MP3";
        }
        const std::size_t tagBytes = 10 + (std::size_t(u[6] & 0x7f) << 21) +
                                     (std::size_t(u[7] & 0x7f) << 14) +
                                     (std::size_t(u[8] & 0x7f) << 7) + std::size_t(u[9] & 0x7f) +
                                     ((u[5] & 0x10) != 0 ? 10 : 0);
        const int layer = tagBytes < size ? mpegAudioLayer(u + tagBytes, size - tagBytes) : 0;
        return mpegAudioKind(layer == 0 ? 3 : layer);
    }
    if (const int layer = mpegAudioLayer(u, size)) {
        return mpegAudioKind(layer);
    }
    return nullptr;
}

std::string holds(const std::string& what, const char* played = "Vorbis") {
    return "vorbis: the file holds " + what + "; the player plays " + played;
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
    if (const std::string kind = matroskaKind(bytes, size); !kind.empty()) {
        return holds(kind, "Vorbis in Ogg");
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
