#pragma once
// Test support for the Theora animation: clips that ffmpeg encodes with libtheora at test time
// (bit-exact, fixed stream serials, so the bytes are the same from run to run), ffmpeg's own decode
// of each as raw planes, the picture those planes give in either output of the animation, a
// re-paging of a clip with libogg under a rewritten picture size and offset, and a clip that
// promises more frames than it holds.

#include "gfx/pictures/image.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/tool_made_files.h"

#include <ogg/ogg.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace TheoraTest {

inline void run(const std::string& command) {
    if (std::system(("(" + command + ") >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("command failed: " + command);
}

inline std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return readAll(in);
}

struct Clip {
    int width;
    int height;
    int frames;
    const char* pixelFormat;  // ffmpeg's name: yuv420p, yuv422p or yuv444p
    int keyframeInterval = 0; // 0: libtheora's default
    bool vorbisFirst = false; // a Vorbis stream before the video
    // Frame n's planes hold n in Y' and Cb (with some texture, so that frames are not tiny).
    bool indexed = false;
};

// The clip's .ogv file in dir (encoded once per test program).
inline std::string encode(const ScratchDirectory& dir, const std::string& name, const Clip& clip) {
    const std::string size = std::to_string(clip.width) + "x" + std::to_string(clip.height);
    std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y ";
    if (clip.vorbisFirst)
        command += "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=0.3 ";
    command += "-f lavfi -i testsrc=size=" + size +
               ":rate=25:duration=" + std::to_string(clip.frames / 25.0) + " -frames:v " +
               std::to_string(clip.frames) + " ";
    if (clip.vorbisFirst)
        command += "-map 0:a -map 1:v -c:a libvorbis ";
    if (clip.indexed)
        command += "-vf \"geq=lum='N+8*sin(X/5)*cos(Y/7)':cb='N':cr='128+60*sin(X/9+N/10)'\" ";
    if (clip.keyframeInterval > 0)
        command += "-g " + std::to_string(clip.keyframeInterval) + " ";
    command += "-pix_fmt " + std::string(clip.pixelFormat) +
               " -c:v libtheora -q:v 7 -fflags +bitexact -flags:v +bitexact -flags:a +bitexact "
               "-serial_offset 0 '" +
               name + "'";
    makeWithTools(dir, "(" + command + ") >/dev/null 2>&1");
    return dir.file(name);
}

// ffmpeg's decode of a clip: per frame the Y' plane, then Cb and Cr, of the picture.
struct Planes {
    int width = 0;
    int height = 0;
    int chromaWidth = 0;
    int chromaHeight = 0;
    std::string bytes;

    std::size_t frameSize() const {
        return std::size_t(width) * height + 2 * std::size_t(chromaWidth) * chromaHeight;
    }
    int frameCount() const { return int(bytes.size() / frameSize()); }
    std::uint8_t at(int frame, int plane, int x, int y) const {
        std::size_t offset = frame * frameSize();
        if (plane > 0)
            offset +=
                std::size_t(width) * height + (plane - 1) * std::size_t(chromaWidth) * chromaHeight;
        const int rowLength = plane == 0 ? width : chromaWidth;
        return std::uint8_t(bytes[offset + std::size_t(y) * rowLength + x]);
    }
};

inline Planes referencePlanes(const ScratchDirectory& dir, const std::string& clipPath,
                              const Clip& clip) {
    const std::string raw = dir.file("reference.yuv");
    run("ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + clipPath +
        "' -f rawvideo -pix_fmt " + clip.pixelFormat + " '" + raw + "'");
    Planes planes;
    planes.width = clip.width;
    planes.height = clip.height;
    const std::string format = clip.pixelFormat;
    const bool halfColumns = format != "yuv444p";
    const bool halfRows = format == "yuv420p";
    planes.chromaWidth = halfColumns ? (clip.width + 1) / 2 : clip.width;
    planes.chromaHeight = halfRows ? (clip.height + 1) / 2 : clip.height;
    planes.bytes = fileBytes(raw);
    return planes;
}

inline std::uint8_t clampByte(int value) {
    return std::uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
}

// One pixel as the animation should give it, written to the four bytes at out: Y', Cb, Cr, 255
// as they are, or R, G, B by the BT.601 video-range transform in 16.16 fixed point, then 255.
inline void expectedPixel(int y, int cb, int cr, bool ycbcr, std::uint8_t* out) {
    if (ycbcr) {
        out[0] = std::uint8_t(y);
        out[1] = std::uint8_t(cb);
        out[2] = std::uint8_t(cr);
    } else {
        const int luma = 76284 * (y - 16);
        out[0] = clampByte((luma + 104595 * (cr - 128)) >> 16);
        out[1] = clampByte((luma - 53281 * (cr - 128) - 25690 * (cb - 128)) >> 16);
        out[2] = clampByte((luma + 132186 * (cb - 128)) >> 16);
    }
    out[3] = 255;
}

// The image the animation should give for a frame: rows bottom-up, pixels as expectedPixel.
inline std::vector<std::uint8_t> expectedImage(const Planes& planes, int frame, bool ycbcr) {
    std::vector<std::uint8_t> image(std::size_t(planes.width) * std::size_t(planes.height) * 4);
    std::uint8_t* out = image.data();
    const int columnShift = planes.chromaWidth == planes.width ? 0 : 1;
    const int rowShift = planes.chromaHeight == planes.height ? 0 : 1;
    for (int row = planes.height - 1; row >= 0; --row) {
        for (int x = 0; x < planes.width; ++x, out += 4)
            expectedPixel(planes.at(frame, 0, x, row),
                          planes.at(frame, 1, x >> columnShift, row >> rowShift),
                          planes.at(frame, 2, x >> columnShift, row >> rowShift), ycbcr, out);
    }
    return image;
}

inline std::vector<std::uint8_t> imageBytes(const Ky::Image& image) {
    const std::uint8_t* data = image.pixels().data();
    return std::vector<std::uint8_t>(data, data + image.byteSize());
}

// The clip's pages read again with libogg and written anew, the Theora identification header
// saying a picture of width x height at x, y (y counted from the top); every other packet and
// every granule position stays. Pages end where they ended before.
inline std::string withPicture(const std::string& clip, int width, int height, int x, int y) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, long(clip.size()));
    std::copy(clip.begin(), clip.end(), buffer);
    ogg_sync_wrote(&sync, long(clip.size()));
    ogg_stream_state in;
    ogg_stream_state out;
    ogg_page page;
    std::string result;
    bool started = false;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        if (!started) {
            ogg_stream_init(&in, ogg_page_serialno(&page));
            ogg_stream_init(&out, ogg_page_serialno(&page));
            started = true;
        }
        if (ogg_stream_pagein(&in, &page) != 0)
            continue;
        ogg_packet packet;
        while (ogg_stream_packetout(&in, &packet) == 1) {
            std::vector<unsigned char> bytes(packet.packet, packet.packet + packet.bytes);
            if (packet.b_o_s) {
                const int frameHeight = (bytes[12] << 8 | bytes[13]) * 16;
                const int fromBottom = frameHeight - height - y;
                const unsigned char fields[] = {(unsigned char)(width >> 16),
                                                (unsigned char)(width >> 8),
                                                (unsigned char)width,
                                                (unsigned char)(height >> 16),
                                                (unsigned char)(height >> 8),
                                                (unsigned char)height,
                                                (unsigned char)x,
                                                (unsigned char)fromBottom};
                std::copy(std::begin(fields), std::end(fields), bytes.begin() + 14);
            }
            packet.packet = bytes.data();
            ogg_stream_packetin(&out, &packet);
            if (packet.granulepos != -1 || packet.b_o_s) {
                ogg_page written;
                while (ogg_stream_flush(&out, &written) != 0) {
                    result.append(reinterpret_cast<char*>(written.header), written.header_len);
                    result.append(reinterpret_cast<char*>(written.body), written.body_len);
                }
            }
        }
    }
    ogg_stream_clear(&in);
    ogg_stream_clear(&out);
    ogg_sync_clear(&sync);
    return result;
}

// The clip with its last page's granule position raised by more frames, so that the video
// promises frames its data does not hold (the page's checksum made to match again).
inline std::string withLastGranuleRaised(std::string clip, std::int64_t frames) {
    std::size_t offset = 0;
    std::size_t last = std::string::npos;
    while (offset + 27 <= clip.size() && clip.compare(offset, 4, "OggS") == 0) {
        const auto segments = std::size_t(std::uint8_t(clip[offset + 26]));
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i)
            body += std::uint8_t(clip[offset + 27 + i]);
        last = offset;
        offset += 27 + segments + body;
    }
    if (offset != clip.size())
        throw std::runtime_error("the clip is not whole Ogg pages");
    if (last == std::string::npos)
        return clip;
    std::int64_t granule = 0;
    for (int i = 7; i >= 0; --i)
        granule = granule << 8 | std::uint8_t(clip[last + 6 + std::size_t(i)]);
    granule += frames; // the offset from the last keyframe grows
    for (int i = 0; i < 8; ++i)
        clip[last + 6 + std::size_t(i)] = char(granule >> (8 * i));
    ogg_page page;
    const auto segments = std::size_t(std::uint8_t(clip[last + 26]));
    page.header = reinterpret_cast<unsigned char*>(&clip[last]);
    page.header_len = long(27 + segments);
    page.body = page.header + page.header_len;
    page.body_len = long(clip.size() - last) - page.header_len;
    ogg_page_checksum_set(&page);
    return clip;
}

} // namespace TheoraTest
