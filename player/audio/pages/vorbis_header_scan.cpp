#include "player/audio/pages/vorbis_header_scan.h"

#include "player/audio/pages/ogg_page_scan.h"
#include "player/audio/pages/vorbis_setup_check.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>

namespace Kyed {

namespace {

// Streams that may begin a link together (multiplexed streams). Music has one; more count as
// damage rather than growing without bound.
constexpr std::size_t maxOpenStreams = 32;

[[noreturn]] void refuse(const std::string& what) {
    throw std::runtime_error(std::string("vorbis: Invalid Ogg data: ") + what);
}

// The header packets of a link's Vorbis stream, taken from its pages as the decoder takes them:
// the stream state starts over at the stream's first page, whatever its number, and a page
// missing after it is a hole in the packets.
class VorbisHeaders {
public:
    explicit VorbisHeaders(VorbisHeaderMemoryTotal& memory) : memory_(memory) {
        ogg_stream_init(&stream_, 0);
    }
    ~VorbisHeaders() { ogg_stream_clear(&stream_); }
    VorbisHeaders(const VorbisHeaders&) = delete;
    VorbisHeaders& operator=(const VorbisHeaders&) = delete;

    // A stream of the link begins with the page: whether its first packet, whole on this page, is
    // a Vorbis identification header (checked), which makes it the Vorbis stream. The decoder
    // looks no further than this page.
    bool begin(ogg_page& page) {
        ogg_stream_reset_serialno(&stream_, ogg_page_serialno(&page));
        ogg_stream_pagein(&stream_, &page);
        ogg_packet packet;
        if (ogg_stream_packetout(&stream_, &packet) != 1 || packet.b_o_s == 0) {
            return false;
        }
        const auto identification =
            readVorbisIdentification(packet.packet, static_cast<std::size_t>(packet.bytes));
        if (!identification) {
            return false;
        }
        channels_ = identification->channels;
        packets_ = 1;
        takeHeaders();
        return true;
    }

    // The Vorbis stream's next page.
    void add(ogg_page& page) {
        ogg_stream_pagein(&stream_, &page);
        takeHeaders();
    }

    bool complete() const { return packets_ == 3; }

private:
    void takeHeaders() {
        ogg_packet packet;
        while (packets_ < 3) {
            const int result = ogg_stream_packetout(&stream_, &packet);
            if (result == 0) {
                return;
            }
            if (result < 0) {
                refuse("a page of a Vorbis stream's headers is missing");
            }
            const auto* bytes = packet.packet;
            const auto size = static_cast<std::size_t>(packet.bytes);
            switch (packets_++) {
            case 1:
                memory_.addComment(bytes, size);
                break;
            default:
                memory_.add(readVorbisSetup(bytes, size, channels_));
            }
        }
    }

    ogg_stream_state stream_{};
    VorbisHeaderMemoryTotal& memory_; // of all links' headers
    int packets_ = 0;                 // taken so far: the identification, the comment, the setup
    int channels_ = 0;
};

// One link: the streams it begins with and the headers of those that are Vorbis streams. The
// first of them is the one the decoder plays; the others' headers are checked as well.
class LinkHeaders {
public:
    LinkHeaders(std::uint64_t offset, bool first, VorbisHeaderMemoryTotal& memory)
        : memory_(memory), first_(first) {
        link_.offset = offset;
    }

    // Whether the page belongs to the link: a page of one of its streams, or one that begins
    // another stream while the link's streams begin.
    bool takes(const ogg_page& page) const {
        return has(ogg_page_serialno(&page)) || (beginning_ && ogg_page_bos(&page) != 0);
    }
    const std::vector<int>& serials() const { return serials_; }
    VorbisLink& link() { return link_; }

    // Whether the decoder's open still reads the link's headers: it reads pages until its first
    // Vorbis stream's setup is whole (or until one begins no stream, without a Vorbis stream).
    bool readingHeaders() const {
        return vorbis_.empty() ? beginning_ : !vorbis_.front().second->complete();
    }

    void add(ogg_page& page, std::uint64_t offset) {
        const int serial = ogg_page_serialno(&page);
        if (!vorbis_.empty() && serial == vorbis_.front().first) {
            addSeekPoint(page, offset);
        }
        if (ogg_page_bos(&page) != 0) {
            // Only the pages the link begins with begin streams; the decoder would take a stream
            // begun again for the one going on.
            if (!beginning_ || has(serial)) {
                refuse("a stream begins again where it goes on");
            }
            if (serials_.size() == maxOpenStreams) {
                refuse("too many streams at once");
            }
            serials_.push_back(serial);
            auto headers = std::make_unique<VorbisHeaders>(memory_);
            if (headers->begin(page)) {
                if (vorbis_.empty()) {
                    link_.serial = static_cast<std::uint32_t>(serial);
                }
                vorbis_.emplace_back(serial, std::move(headers));
            }
            return;
        }
        beginning_ = false;
        for (auto& [vorbisSerial, headers] : vorbis_) {
            if (vorbisSerial == serial && !headers->complete()) {
                headers->add(page);
            }
        }
    }

    // The next link or the data's end comes: the Vorbis streams' setups must have come before.
    // (A first link without a Vorbis stream is refused by the decoder's open before it sets up
    // anything.)
    void end() const {
        if (vorbis_.empty() && !first_) {
            refuse("a link without a Vorbis stream");
        }
        for (const auto& vorbis : vorbis_) {
            if (!vorbis.second->complete()) {
                refuse("a Vorbis stream ends before its setup header");
            }
        }
    }

private:
    bool has(int serial) const {
        return std::find(serials_.begin(), serials_.end(), serial) != serials_.end();
    }

    // A page of the link's Vorbis stream (its first one included). The decoder moved to a page
    // reads on to the first packet that begins and ends there and takes the page's granule
    // position; on the stream's last page it drops the packets instead (its granule position may
    // cut the last one short), so only pages with such a packet, before the last, are seek points.
    void addSeekPoint(const ogg_page& page, std::uint64_t offset) {
        std::vector<VorbisSeekPoint>& points = link_.seekPoints;
        const int packetEnds = ogg_page_packets(&page) - (ogg_page_continued(&page) != 0 ? 1 : 0);
        if (granuleBefore_ && packetEnds > 0 && ogg_page_eos(&page) == 0 &&
            (points.empty() || offset - points.back().offset >= VorbisLink::seekPointSpacing)) {
            points.push_back({offset, *granuleBefore_});
        }
        if (ogg_page_granulepos(&page) != -1) {
            granuleBefore_ = ogg_page_granulepos(&page);
        }
    }

    VorbisHeaderMemoryTotal& memory_;
    bool first_;
    std::optional<std::int64_t> granuleBefore_; // of the Vorbis stream's pages so far
    VorbisLink link_;
    std::vector<int> serials_;
    bool beginning_ = true; // every page so far began a stream
    std::vector<std::pair<int, std::unique_ptr<VorbisHeaders>>> vorbis_;
};

// Passes each page to its link, and begins the links.
class HeaderScan {
public:
    void add(ogg_page& page, std::uint64_t offset) {
        if (ignored_) {
            return;
        }
        const std::uint64_t after = pageEnd_; // where the page before it ended
        pageEnd_ = offset + static_cast<std::uint64_t>(page.header_len + page.body_len);
        if (!link_ || !link_->takes(page)) {
            beginLink(page, offset);
            if (ignored_) {
                return;
            }
        } else if (link_->readingHeaders()) {
            requireWithinTheSearch(offset - after);
        }
        link_->add(page, offset);
    }

    std::vector<VorbisLink> finish() {
        if (link_) {
            endLink();
        }
        return std::move(links_);
    }

private:
    void beginLink(ogg_page& page, std::uint64_t offset) {
        const bool first = !link_;
        if (link_) {
            endLink();
        }
        if (ogg_page_bos(&page) == 0) {
            if (first) {
                ignored_ = true; // the decoder finds no stream beginning and reads no header
                return;
            }
            refuse("a page of a stream that has not begun");
        }
        if (first) {
            requireWithinTheSearch(offset); // (a later link's search starts at its first page)
        }
        if (earlierSerials_.count(ogg_page_serialno(&page)) != 0) {
            refuse("a stream goes on after another link");
        }
        // The decoder's open walks the links recursively, a frame of its stack for each.
        if (links_.size() == VorbisSetupLimits::links) {
            refuse("more than " + std::to_string(VorbisSetupLimits::links) + " links");
        }
        link_.emplace(first ? 0 : offset, first, headerMemory_);
    }

    static void requireWithinTheSearch(std::uint64_t bytesBefore) {
        if (bytesBefore >= oggHeaderSearchBytes) {
            refuse(std::to_string(bytesBefore) +
                   " bytes that are not pages before a page of a link's headers, " +
                   std::to_string(oggHeaderSearchBytes) + " or more");
        }
    }

    void endLink() {
        link_->end();
        links_.push_back(std::move(link_->link()));
        earlierSerials_.insert(link_->serials().begin(), link_->serials().end());
    }

    VorbisHeaderMemoryTotal headerMemory_; // of all links
    std::optional<LinkHeaders> link_;
    std::vector<VorbisLink> links_;
    std::unordered_set<int> earlierSerials_;
    std::uint64_t pageEnd_ = 0; // of the last page
    bool ignored_ = false;
};

template <class... Data>
bool checkPages(std::vector<VorbisLink>* links, OggPageFindings* findings, Data&... data) {
    HeaderScan headers;
    GranuleEvidence granules;
    const bool whole = oggPagesAreWhole(
        data...,
        [&](ogg_page& page, std::uint64_t offset) {
            headers.add(page, offset);
            granules.add(page, offset);
        },
        findings);
    std::vector<VorbisLink> found = headers.finish();
    for (VorbisLink& link : found) {
        link.granules = granules.of(link.serial);
        if (findings != nullptr) {
            findings->granulesContradict |= link.granules.contradicting > 0;
            findings->packetsUndecodable |= link.granules.undecodablePackets > 0;
        }
    }
    if (links != nullptr) {
        *links = std::move(found);
    }
    return whole;
}

} // namespace

bool checkVorbisData(const char* bytes, std::size_t size, std::vector<VorbisLink>* links,
                     OggPageFindings* findings) {
    return checkPages(links, findings, bytes, size);
}

bool checkVorbisData(std::istream& stream, std::vector<VorbisLink>* links,
                     OggPageFindings* findings) {
    return checkPages(links, findings, stream);
}

} // namespace Kyed
