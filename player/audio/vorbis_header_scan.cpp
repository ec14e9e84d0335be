#include "player/audio/vorbis_header_scan.h"

#include "player/audio/ogg_page_scan.h"
#include "player/audio/vorbis_setup_check.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Kyed {

namespace {

// Streams whose headers may be gathered at the same time (multiplexed streams begin together).
// Music has one; more count as damage rather than growing without bound.
constexpr std::size_t maxOpenStreams = 32;

// The header packets of one logical stream, gathered from its first page on.
class StreamHeaders {
public:
    StreamHeaders(int serial, VorbisHeaderMemoryTotal& headers) : headers_(headers) {
        ogg_stream_init(&stream_, serial);
    }
    ~StreamHeaders() { ogg_stream_clear(&stream_); }
    StreamHeaders(const StreamHeaders&) = delete;
    StreamHeaders& operator=(const StreamHeaders&) = delete;

    int serial() const { return stream_.serialno; }

    // Takes the page and checks the headers it completes; false once nothing more is to be
    // checked (all three headers seen, not a Vorbis stream, or a hole in the headers).
    bool add(ogg_page& page) {
        if (ogg_stream_pagein(&stream_, &page) != 0) {
            return true;
        }
        ogg_packet packet;
        for (;;) {
            const int result = ogg_stream_packetout(&stream_, &packet);
            if (result == 0) {
                return true;
            }
            if (result < 0) {
                return false; // a hole: the decoder refuses the headers itself
            }
            const auto* bytes = reinterpret_cast<const unsigned char*>(packet.packet);
            const auto size = static_cast<std::size_t>(packet.bytes);
            switch (packets_++) {
            case 0:
                if (const auto identification = readVorbisIdentification(bytes, size)) {
                    channels_ = identification->channels;
                    break;
                }
                return false;
            case 1:
                headers_.addComment(bytes, size);
                break;
            default:
                headers_.add(readVorbisSetup(bytes, size, channels_));
                return false;
            }
        }
    }

private:
    ogg_stream_state stream_{};
    VorbisHeaderMemoryTotal& headers_; // of all streams
    int packets_ = 0;
    int channels_ = 0;
};

// Passes each stream's pages to its headers.
class HeaderScan {
public:
    void add(ogg_page& page) {
        const bool begins = ogg_page_bos(&page) != 0;
        if (begins && !lastPageBegan_ && ++links_ > VorbisSetupLimits::links) {
            throw std::runtime_error("vorbis: Invalid Ogg data: more than " +
                                     std::to_string(VorbisSetupLimits::links) + " links");
        }
        lastPageBegan_ = begins;
        const int serial = ogg_page_serialno(&page);
        auto stream = std::find_if(streams_.begin(), streams_.end(),
                                   [&](const auto& s) { return s->serial() == serial; });
        if (begins) {
            // A stream (or a link of a chain) begins: its headers follow.
            if (stream != streams_.end()) {
                streams_.erase(stream);
            }
            if (streams_.size() == maxOpenStreams) {
                throw std::runtime_error("vorbis: Invalid Ogg data: too many streams at once");
            }
            streams_.push_back(std::make_unique<StreamHeaders>(serial, headerMemory_));
            stream = streams_.end() - 1;
        }
        if (stream != streams_.end() && !(*stream)->add(page)) {
            streams_.erase(stream);
        }
    }

private:
    std::vector<std::unique_ptr<StreamHeaders>> streams_;
    VorbisHeaderMemoryTotal headerMemory_;
    std::size_t links_ = 0;
    bool lastPageBegan_ = false;
};

} // namespace

bool checkVorbisData(const char* bytes, std::size_t size) {
    HeaderScan headers;
    return oggPagesAreWhole(bytes, size, [&](ogg_page& page) { headers.add(page); });
}

bool checkVorbisData(std::istream& stream) {
    HeaderScan headers;
    return oggPagesAreWhole(stream, [&](ogg_page& page) { headers.add(page); });
}

} // namespace Kyed
