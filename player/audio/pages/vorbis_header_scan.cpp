#include "player/audio/pages/vorbis_header_scan.h"

#include "player/audio/pages/ogg_hidden_page_search.h"
#include "player/audio/pages/ogg_page_scan.h"
#include "player/audio/pages/saturating_arithmetic.h"
#include "player/audio/pages/vorbis_bit_reader.h"
#include "player/audio/pages/vorbis_packet_check.h"
#include "player/audio/pages/vorbis_setup_check.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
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
// The most samples a page can end: 255 packets of half the longest block.
constexpr std::int64_t pageFramesMost = GranuleRoom::pagePackets * GranuleRoom::packetFrames;
// The audio packets of a played stream read against its setup: one in this many.
constexpr std::uint64_t judgedEvery = 8;
// The most pages whose bytes the decoder reads patched (40 MB of patches; a three-hour file has
// some 42,000 pages): more count as damage rather than growing without bound.
constexpr std::size_t maxPatches = 1 << 20;
// The most pages without a granule position after a hole that the next one places (hours of music
// at ordinary page sizes, in some 3 MB).
constexpr std::size_t maxUntoldPages = 1 << 16;

// Writes the bytes of value from at on, the least significant first (as Ogg's header fields
// hold them); reads them back.
template <class Byte> void putLittleEndian(Byte* at, std::uint64_t value, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) {
        at[i] = static_cast<Byte>(value >> (8 * i));
    }
}
template <class Byte> std::uint64_t readLittleEndian(const Byte* at, std::size_t bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        value |= std::uint64_t(static_cast<unsigned char>(at[i])) << (8 * i);
    }
    return value;
}

// A page to be read with the granule position given, and the checksum and length it has, and the
// granule position it holds.
struct CountedBack {
    std::uint64_t offset = 0;
    std::int64_t granule = 0;
    std::uint32_t checksum = 0;
    std::uint32_t bytes = 0;
    std::int64_t was = -1;

    // The page at offset, to be read without a granule position.
    static CountedBack of(const ogg_page& page, std::uint64_t offset) {
        return {offset, -1, std::uint32_t(readLittleEndian(page.header + 22, 4)),
                std::uint32_t(page.header_len + page.body_len), ogg_page_granulepos(&page)};
    }
};

// The packets that begin and end on the page.
int wholePackets(const ogg_page& page) {
    return ogg_page_packets(&page) - (ogg_page_continued(&page) != 0 ? 1 : 0);
}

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
        identification_ = *identification;
        packets_ = 1;
        takeHeaders();
        return true;
    }

    // The Vorbis stream's next page; judged: its audio packets are checked against the setup
    // (VorbisPacketCheck), once the headers are whole.
    void add(ogg_page& page, bool judged) {
        judging_ = judged && complete();
        ogg_stream_pagein(&stream_, &page);
        takeHeaders();
    }

    bool complete() const { return packets_ == 3; }
    // The samples the audio packets that ended on the last page added give, counted from their
    // block sizes as the decoder counts them (each gives a quarter of its block and of the one
    // before it); nothing when the page follows a hole or begins packets not read.
    std::optional<std::int64_t> lastPageSamples() const { return pageSamples_; }
    // Audio packets so far whose floors do not fit the setup (VorbisFloorCheck), of the pages
    // given after the headers.
    std::uint64_t packetsBeyondSetup() const { return packetsBeyondSetup_; }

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
                VorbisSetupLayout setup = readVorbisSetup(bytes, size, identification_);
                memory_.add(setup);
                for (const VorbisPacketLayout::Mode& mode : setup.packets.modes) {
                    modeLong_.push_back(mode.longBlock);
                }
                packetLayout_ = std::move(setup.packets);
            }
        }
        if (!judging_) {
            return;
        }
        // One audio packet in judgedEvery (a hole among them is skipped, as the decoder skips
        // it): packets made with another setup come by the hundred, and reading every packet
        // would take the open many times longer.
        if (!packetCheck_) {
            packetCheck_.emplace(packetLayout_);
            packetLayout_ = {};
        }
        pageSamples_ = 0;
        for (int result; (result = ogg_stream_packetout(&stream_, &packet)) != 0;) {
            countSamples(result, packet);
            if (result > 0 && audioPackets_++ % judgedEvery == 0 &&
                packetCheck_->doesNotFit(packet.packet, static_cast<std::size_t>(packet.bytes))) {
                ++packetsBeyondSetup_;
            }
        }
    }

    // Adds the packet's samples to the page's (a hole, or a packet that is no audio packet of the
    // setup, leaves them untold).
    void countSamples(int result, const ogg_packet& packet) {
        const std::size_t modes = modeLong_.size();
        std::size_t mode = modes;
        if (result > 0 && packet.bytes > 0 && (packet.packet[0] & 1) == 0 && modes != 0) {
            const unsigned bits = vorbisBitCount(static_cast<std::uint32_t>(modes - 1));
            mode = bits >= 8 ? modes : (packet.packet[0] >> 1) & ((1u << bits) - 1);
        }
        if (mode >= modes) {
            pageSamples_.reset();
            lastBlock_ = 0;
            return;
        }
        const std::int64_t block =
            modeLong_[mode] ? identification_.longBlock : identification_.shortBlock;
        if (lastBlock_ == 0) {
            pageSamples_.reset(); // the packet before it is not known: its samples are not either
        } else if (pageSamples_) {
            *pageSamples_ += (lastBlock_ + block) / 4;
        }
        lastBlock_ = block;
    }

    std::vector<bool> modeLong_;
    std::optional<std::int64_t> pageSamples_;
    std::int64_t lastBlock_ = 0;
    ogg_stream_state stream_{};
    VorbisIdentification identification_;
    VorbisPacketLayout packetLayout_; // until the check of the audio packets is made from it
    std::optional<VorbisPacketCheck> packetCheck_;
    bool judging_ = false;
    std::uint64_t audioPackets_ = 0;
    std::uint64_t packetsBeyondSetup_ = 0;
    VorbisHeaderMemoryTotal& memory_; // of all links' headers
    int packets_ = 0;                 // taken so far: the identification, the comment, the setup
};

// One link: the streams it begins with and the headers of those that are Vorbis streams. The
// first of them is the one the decoder plays; the others' headers are checked as well.
class LinkHeaders {
public:
    LinkHeaders(std::uint64_t offset, bool first, VorbisHeaderMemoryTotal& memory)
        : memory_(memory), first_(first) {
        link_.offset = offset;
        link_.start = offset;
    }

    // Whether the page belongs to the link: a page of one of its streams, or one that begins
    // another stream while the link's streams begin.
    bool takes(const ogg_page& page) const {
        return has(ogg_page_serialno(&page)) || (beginning_ && ogg_page_bos(&page) != 0);
    }
    bool has(int serial) const {
        return std::find(serials_.begin(), serials_.end(), serial) != serials_.end();
    }
    // Whether the link's Vorbis stream (if it has one) has ended with an end-of-stream page.
    bool vorbisEnded() const { return vorbis_.empty() || ended(vorbis_.front().first); }
    // Whether a page of the stream ended it.
    bool ended(int serial) const {
        return std::find(ended_.begin(), ended_.end(), serial) != ended_.end();
    }
    const std::vector<int>& serials() const { return serials_; }
    VorbisLink& link() { return link_; }
    // The pages since a hole whose granule position is -1 although they end packets, placed by
    // the last page added (the first after them whose granule position agrees): their granule
    // positions counted back from its own over the samples of the packets between.
    const std::vector<CountedBack>& countedBack() const { return countedBack_; }

    // Whether the decoder's open still reads the link's headers: it reads pages until its first
    // Vorbis stream's setup is whole (or until one begins no stream, without a Vorbis stream).
    bool readingHeaders() const {
        return vorbis_.empty() ? beginning_ : !vorbis_.front().second->complete();
    }

    void add(ogg_page& page, std::uint64_t offset) {
        const int serial = ogg_page_serialno(&page);
        if (ogg_page_eos(&page) != 0 && !ended(serial)) {
            ended_.push_back(serial);
        }
        if (ogg_page_bos(&page) != 0) {
            // (Only the pages the link begins with begin streams: the scan drops any other.)
            if (serials_.size() == maxOpenStreams) {
                refuse("too many streams at once");
            }
            serials_.push_back(serial);
            auto headers = std::make_unique<VorbisHeaders>(memory_);
            if (headers->begin(page)) {
                if (vorbis_.empty()) {
                    link_.serial = static_cast<std::uint32_t>(serial);
                    evidence_.add(page, offset);
                }
                vorbis_.emplace_back(serial, std::move(headers));
            }
            return;
        }
        const bool played = !vorbis_.empty() && serial == vorbis_.front().first;
        if (played) {
            evidence_.add(page, offset);
            addSeekPoint(page, offset);
        }
        if (beginning_ && serials_.size() > 1) {
            link_.start = offset;
        }
        beginning_ = false;
        // The played stream's pages all go on to the check of its audio packets.
        for (auto& [vorbisSerial, headers] : vorbis_) {
            if (vorbisSerial == serial && (!headers->complete() || played)) {
                headers->add(page, played);
            }
        }
        if (played) {
            countBack(page, offset, *vorbis_.front().second);
            judge(page, offset, vorbis_.front().second->lastPageSamples());
        }
    }

    std::uint64_t packetsBeyondSetup() const {
        return vorbis_.empty() ? 0 : vorbis_.front().second->packetsBeyondSetup();
    }

    // The next link or the data's end comes: the Vorbis streams' setups must have come before.
    // (A first link without a Vorbis stream is refused by the decoder's open before it sets up
    // anything.) Tells the link's granule positions, and returns the pages whose granule positions
    // are read as none (judge): none when packets of the stream do not fit its setup (its pages'
    // samples are not counted as decoded).
    std::vector<CountedBack> end() {
        if (vorbis_.empty() && !first_) {
            refuse("a link without a Vorbis stream");
        }
        for (const auto& vorbis : vorbis_) {
            if (!vorbis.second->complete()) {
                refuse("a Vorbis stream ends before its setup header");
            }
        }
        const auto forgotten = packetsBeyondSetup() == 0 ? forgotten_ : std::vector<CountedBack>();
        link_.granules = evidence_.found(link_.granules.pagesCountedBack);
        link_.granules.contradicting += forgotten.size();
        return forgotten;
    }

private:
    // A page of the link's Vorbis stream after its first. The decoder moved to a page
    // reads on to the first packet that begins and ends there and takes the page's granule
    // position; on the stream's last page it drops the packets instead (its granule position may
    // cut the last one short), so only pages with such a packet, before the last, are seek points.
    // A granule position is taken as the one before the next seek point only where it agrees with
    // the one taken before it: no lower, and no further on than the packets ended since (and the
    // pages lost since) could hold. One that lies, backwards or ahead, leaves the seek points after
    // it with the last one that agreed, and the decoder's count there then tells them apart.
    void addSeekPoint(const ogg_page& page, std::uint64_t offset) {
        std::vector<VorbisSeekPoint>& points = link_.seekPoints;
        const int packetEnds = wholePackets(page);
        if (before_ && packetEnds > 0 && ogg_page_eos(&page) == 0 &&
            (points.empty() || offset - points.back().offset >= VorbisLink::seekPointSpacing)) {
            points.push_back({offset, before_->granule});
        }
        const std::int64_t lost = evidence_.lostBefore();
        const std::int64_t granule = ogg_page_granulepos(&page);
        holeBehind_ = holeBehind_ || (lost > 0 && before_);
        // Before the first granule position of audio (after the headers' 0), pages without one are
        // placed by the next that agrees, as after a hole; but not by the stream's last page alone
        // (whose granule position may cut its last packet short): such music says nothing.
        untoldStart_ = before_ && before_->granule == 0 && ogg_page_eos(&page) == 0;
        accepted_ = false;
        if (before_) {
            before_->pass(lost, std::max(packetEnds, 0));
        }
        if (granule != -1 && (!before_ || before_->agrees(granule))) {
            before_ = GranuleRoom{granule};
            accepted_ = holeBehind_ || untoldStart_;
            holeBehind_ = false;
        }
    }

    // Keeps the page when it lies after a hole without a granule position; gives the granule
    // positions of the pages kept when it is the first after them whose granule position agrees.
    void countBack(const ogg_page& page, std::uint64_t offset, const VorbisHeaders& played) {
        countedBack_.clear();
        const std::optional<std::int64_t> samples = played.lastPageSamples();
        const std::int64_t granule = ogg_page_granulepos(&page);
        if (accepted_ && samples && !untold_.empty()) {
            std::int64_t before = saturatingDifference(granule, *samples);
            std::vector<VorbisSeekPoint>& points = link_.seekPoints;
            for (auto page = untold_.rbegin(); page != untold_.rend() && before >= 0; ++page) {
                if (page->endsPackets) {
                    countedBack_.push_back(page->page);
                    countedBack_.back().granule = before;
                }
                if (!page->samples) {
                    break; // the pages before it cannot be counted back over it
                }
                before = saturatingDifference(before, *page->samples);
                // A seek point at the page follows the granule position now told before it.
                const std::uint64_t at = page->page.offset;
                const auto point =
                    std::lower_bound(points.begin(), points.end(), at,
                                     [](const VorbisSeekPoint& p, std::uint64_t offset) {
                                         return p.offset < offset;
                                     });
                if (point != points.end() && point->offset == at && before >= 0) {
                    point->granuleBefore = before;
                }
            }
            std::reverse(countedBack_.begin(), countedBack_.end());
            // (Placed from the stream's start on, they leave music whose most pages say nothing
            // timed by its samples.)
            link_.granules.pagesCountedBack += untoldStart_ ? 0 : countedBack_.size();
        }
        if ((holeBehind_ || untoldStart_) && granule == -1 && untold_.size() < maxUntoldPages) {
            untold_.push_back({CountedBack::of(page, offset), samples, wholePackets(page) > 0});
        } else {
            untold_.clear();
        }
    }

    // A granule position moves the music's place only where the pages around agree with it: where
    // the samples of the packets between it and the one believed before it (nothing lost between)
    // or the next one count their difference, within a packet (streams joined by copying their
    // packets differ by as much where they meet). One that neither agrees with (a lie, or a page
    // beside a hole that the next contradicts) is read as none: the decoder counts on over it (a
    // seek point after it is not started from: the decoder's count there tells it). The stream's
    // last page (whose granule position may cut its last packet short) and granule positions that
    // say nothing (0) are not judged so.
    void judge(const ogg_page& page, std::uint64_t offset, std::optional<std::int64_t> samples) {
        const bool whole = samples && evidence_.follows();
        const auto add = [&](std::optional<std::int64_t>& since) {
            since = whole && since ? std::optional(saturatingSum(*since, *samples)) : std::nullopt;
        };
        add(sinceBelieved_);
        add(sinceCandidate_);
        const std::int64_t granule = ogg_page_granulepos(&page);
        if (granule <= 0 || ogg_page_eos(&page) != 0) {
            return;
        }
        const auto agrees = [&](std::optional<std::int64_t> before,
                                const std::optional<std::int64_t>& since) {
            if (!before || !since) {
                return false;
            }
            const std::int64_t off = saturatingDifference(granule, saturatingSum(*before, *since));
            return off >= -GranuleEvidence::packetFrames && off <= GranuleEvidence::packetFrames;
        };
        const bool confirms = candidate_ && agrees(candidate_->was, sinceCandidate_);
        const bool follows = agrees(believed_, sinceBelieved_);
        if (candidate_ && !confirms && (follows || sinceCandidate_)) {
            forgotten_.push_back(*candidate_); // contradicted by this page, confirmed by none
        }
        candidate_.reset();
        if (confirms || follows) {
            believed_ = granule;
            sinceBelieved_ = 0;
            return;
        }
        candidate_ = CountedBack::of(page, offset);
        sinceCandidate_ = 0;
    }

    VorbisHeaderMemoryTotal& memory_;
    bool first_;
    // What the pages of the link's Vorbis stream show, and how each page's number follows.
    GranuleEvidence evidence_;
    // The last granule position believed and the samples counted since (none when pages were lost
    // or packets not counted since); the last one not yet believed, as the page to read without
    // it, and the samples since it.
    std::optional<std::int64_t> believed_;
    std::optional<std::int64_t> sinceBelieved_;
    std::optional<CountedBack> candidate_;
    std::optional<std::int64_t> sinceCandidate_;
    std::vector<CountedBack> forgotten_;
    // The granule position before the next seek point: of the Vorbis stream's pages so far.
    std::optional<GranuleRoom> before_;
    // Pages were lost since before_, and no granule position after them agreed yet.
    bool holeBehind_ = false;
    // The page is one of audio before any granule position of audio, the stream's last page not.
    bool untoldStart_ = false;
    // The last page's granule position agrees, and pages were lost before it since the one before
    // (or it is the first of audio).
    bool accepted_ = false;
    // The pages since a hole that carry no granule position (-1), and what their packets give.
    struct Untold {
        CountedBack page;
        std::optional<std::int64_t> samples;
        bool endsPackets = false;
    };
    std::vector<Untold> untold_;
    std::vector<CountedBack> countedBack_;
    VorbisLink link_;
    std::vector<int> serials_;
    std::vector<int> ended_;
    bool beginning_ = true; // every page so far began a stream
    std::vector<std::pair<int, std::unique_ptr<VorbisHeaders>>> vorbis_;
};

// Passes each page to its link, and begins the links; reads the pages that ordinary tools write as
// they read them, through patches of the decoder's bytes (see checkVorbisData).
class HeaderScan {
public:
    // Takes the next page; a stray one is taken out of the decoder's sight.
    void add(ogg_page& page, std::uint64_t offset) {
        if (ignored_) {
            return;
        }
        if (link_) {
            renameBegunAgain(page);
            if (isStray(page)) {
                countLostLink(page);
                requireRoomForAPatch();
                patches_.push_back({offset, 4, {'o', 'g', 'g', 's'}});
                ++droppedPages_;
                return;
            }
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
        countFromAboveZero(page);
        if (edited_) {
            edited_ = false;
            requireRoomForAPatch();
            ogg_page_checksum_set(&page);
            OggBytePatch fields{
                offset + OggBytePatch::headerFieldsOffset, OggBytePatch::headerFieldsBytes, {}};
            std::memcpy(fields.bytes.data(), page.header + OggBytePatch::headerFieldsOffset,
                        fields.size);
            patches_.push_back(fields);
        }
        link_->add(page, offset);
        placeCountedBack(link_->countedBack());
    }

    std::vector<VorbisLink> finish() {
        if (link_) {
            endLink();
        }
        return std::move(links_);
    }

    OggBytePatches takePatches() { return std::move(patches_); }
    bool linkCutShort() const { return linkCutShort_; }
    std::uint64_t packetsBeyondSetup() const { return packetsBeyondSetup_; }
    std::uint64_t droppedPages() const { return droppedPages_; }

private:
    bool inUse(int serial) const {
        return (link_ && link_->has(serial)) || earlierSerials_.count(serial) != 0 ||
               std::any_of(renamed_.begin(), renamed_.end(),
                           [&](const auto& rename) { return rename.second == serial; });
    }

    // A page that begins a stream with a serial number used before begins a new link when the
    // stream of that number ended or the page begins a Vorbis stream: its stream gets a serial
    // number no page used so far. The later pages of the stream follow it.
    void renameBegunAgain(ogg_page& page) {
        const int serial = ogg_page_serialno(&page);
        if (ogg_page_bos(&page) != 0 && inUse(serial) &&
            (link_->ended(serial) || beginsVorbis(page))) {
            int fresh = serial;
            while (inUse(fresh)) {
                fresh = static_cast<int>(static_cast<std::uint32_t>(fresh) + 1);
            }
            renamed_[serial] = fresh;
        } else if (renamed_.count(serial) == 0 || ogg_page_bos(&page) != 0) {
            return;
        }
        putLittleEndian(page.header + 14, static_cast<std::uint32_t>(renamed_[serial]), 4);
        edited_ = true;
    }

    // A link's Vorbis stream whose first granule position of audio lies below zero (an ffmpeg copy
    // shifted back, whose first sample is its start) is counted from above zero: every granule
    // position of it is moved up by as much, and what a page can hold more, so that the decoder
    // finds the start of music that does not start at zero.
    void countFromAboveZero(ogg_page& page) {
        const std::int64_t granule = ogg_page_granulepos(&page);
        if (ogg_page_bos(&page) != 0) {
            shift_.reset();
        }
        if (granule == -1 || std::uint32_t(ogg_page_serialno(&page)) != link_->link().serial ||
            (!shift_ && granule == 0)) {
            return;
        }
        if (!shift_) {
            shift_ = granule < 0 ? saturatingDifference(pageFramesMost, granule) : 0;
        }
        if (*shift_ != 0) {
            putLittleEndian(page.header + 6, std::uint64_t(saturatingSum(granule, *shift_)), 8);
            edited_ = true;
        }
    }

    // A page of a stream that has not begun, or one that begins a stream in its middle.
    bool isStray(const ogg_page& page) const {
        const int serial = ogg_page_serialno(&page);
        return ogg_page_bos(&page) != 0 ? link_->has(serial) || earlierSerials_.count(serial) != 0
                                        : !link_->takes(page);
    }

    static bool beginsVorbis(const ogg_page& page) {
        return page.body_len >= 7 && std::memcmp(page.body, "\x01vorbis", 7) == 0;
    }

    // A stray page after the link's Vorbis stream ended, of a stream that did not begin: a link
    // whose first pages were lost. Its granule positions are held against one another (never
    // backwards, never beyond what its pages could hold) to give its length.
    void countLostLink(const ogg_page& page) {
        if (ogg_page_bos(&page) != 0 || !link_->vorbisEnded()) {
            return;
        }
        const std::int64_t serial = ogg_page_serialno(&page);
        if (serial != lostSerial_) {
            foldLostStream();
            lostSerial_ = serial;
        }
        lost_.bytes += static_cast<std::uint64_t>(page.header_len + page.body_len);
        lostGranule_.pass(1, 0);
        const std::int64_t granule = ogg_page_granulepos(&page);
        if (granule == -1) {
            return;
        }
        // A granule position is taken where it agrees with the one taken before it (a page's worth
        // each page since); one the pages around it contradict (ahead by hours, or backwards) is
        // passed over, and the next that agrees is taken.
        if (lostGranule_.agrees(granule)) {
            lostGranule_.believe(granule);
        } else {
            lostAgree_ = lostAgree_ && granule >= lostGranule_.granule; // ahead: passed over alone
        }
    }
    void foldLostStream() {
        if (lostSerial_ >= 0) {
            lost_.samples = lost_.samples < 0 || !lostAgree_
                                ? -1
                                : saturatingSum(lost_.samples, lostGranule_.granule);
        }
        lostSerial_ = -1;
        lostGranule_ = {};
        lostAgree_ = true;
    }

    void beginLink(ogg_page& page, std::uint64_t offset) {
        const bool first = !link_;
        if (link_) {
            // A link followed by another before its Vorbis stream ended: cut short.
            linkCutShort_ = linkCutShort_ || !link_->vorbisEnded();
            endLink();
        }
        foldLostStream();
        const VorbisLink::LostLink lostBefore = lost_;
        lost_ = {};
        if (ogg_page_bos(&page) == 0) {
            ignored_ = true; // the decoder finds no stream beginning and reads no header
            return;
        }
        if (first) {
            requireWithinTheSearch(offset); // (a later link's search starts at its first page)
        }
        // The decoder's open walks the links recursively, a frame of its stack for each.
        if (links_.size() == VorbisSetupLimits::links) {
            refuse("more than " + std::to_string(VorbisSetupLimits::links) + " links");
        }
        link_.emplace(first ? 0 : offset, first, headerMemory_);
        link_->link().lostBefore = lostBefore;
    }

    // Patches the granule positions of pages counted back (-1 in the data), their checksums changed
    // by as much; nothing when a page among them is patched already.
    void placeCountedBack(const std::vector<CountedBack>& pages) {
        for (const CountedBack& page : pages) {
            const std::uint64_t fieldsAt = page.offset + OggBytePatch::headerFieldsOffset;
            const auto at = std::lower_bound(patches_.begin(), patches_.end(), fieldsAt,
                                             [](const OggBytePatch& patch, std::uint64_t offset) {
                                                 return patch.offset < offset;
                                             });
            // A page read otherwise (a serial number or a shifted granule position) has its fields
            // patched whole already.
            const bool patched = at != patches_.end() && at->offset == fieldsAt &&
                                 at->size == OggBytePatch::headerFieldsBytes;
            if (!patched && ((at != patches_.end() && at->offset < page.offset + page.bytes) ||
                             (at != patches_.begin() &&
                              std::prev(at)->offset + std::prev(at)->size > page.offset))) {
                continue; // bytes of the page are read otherwise already
            }
            OggBytePatch fields =
                patched ? *at : OggBytePatch{fieldsAt, OggBytePatch::headerFieldsBytes, {}};
            std::uint32_t checksum =
                patched ? std::uint32_t(readLittleEndian(fields.bytes.data() + 16, 4))
                        : page.checksum;
            unsigned char change[8];
            putLittleEndian(change, std::uint64_t(page.granule ^ page.was), 8);
            checksum ^= oggChecksum(change, 8, std::uint64_t(page.bytes) - 14);
            putLittleEndian(fields.bytes.data(), std::uint64_t(page.granule), 8);
            putLittleEndian(fields.bytes.data() + 16, checksum, 4);
            if (patched) {
                *at = fields;
                continue;
            }
            requireRoomForAPatch();
            OggBytePatch granule{fieldsAt, 8, {}};
            std::memcpy(granule.bytes.data(), fields.bytes.data(), 8);
            OggBytePatch sum{page.offset + 22, 4, {}};
            putLittleEndian(sum.bytes.data(), checksum, 4);
            const auto placed = patches_.insert(at, granule);
            patches_.insert(std::next(placed), sum);
        }
    }

    void requireRoomForAPatch() const {
        if (patches_.size() == maxPatches) {
            refuse("more than " + std::to_string(maxPatches) + " pages to read otherwise");
        }
    }

    static void requireWithinTheSearch(std::uint64_t bytesBefore) {
        if (bytesBefore >= oggHeaderSearchBytes) {
            refuse(std::to_string(bytesBefore) +
                   " bytes that are not pages before a page of a link's headers, " +
                   std::to_string(oggHeaderSearchBytes) + " or more");
        }
    }

    void endLink() {
        placeCountedBack(link_->end());
        packetsBeyondSetup_ += link_->packetsBeyondSetup();
        links_.push_back(std::move(link_->link()));
        earlierSerials_.insert(link_->serials().begin(), link_->serials().end());
    }

    VorbisHeaderMemoryTotal headerMemory_; // of all links
    std::optional<LinkHeaders> link_;
    std::vector<VorbisLink> links_;
    std::unordered_set<int> earlierSerials_;
    std::uint64_t pageEnd_ = 0; // of the last page
    bool ignored_ = false;
    // The serial numbers of streams begun again, given the numbers they are read with.
    std::unordered_map<int, int> renamed_;
    // How far the granule positions of the link's Vorbis stream are moved up, once its first
    // granule position of audio has come.
    std::optional<std::int64_t> shift_;
    bool edited_ = false; // the page's header fields were changed
    OggBytePatches patches_;
    std::uint64_t droppedPages_ = 0;
    // The links lost since the last link ended (countLostLink), and the one being counted.
    VorbisLink::LostLink lost_;
    std::int64_t lostSerial_ = -1;
    GranuleRoom lostGranule_;
    bool lostAgree_ = true;
    bool linkCutShort_ = false;
    std::uint64_t packetsBeyondSetup_ = 0; // of the links ended
};

template <class... Data>
bool checkPages(std::vector<VorbisLink>* links, OggPageFindings* findings, OggBytePatches* patches,
                Data&... data) {
    HeaderScan headers;
    const bool whole = oggPagesAreWhole(
        data..., [&](ogg_page& page, std::uint64_t offset) { headers.add(page, offset); },
        findings);
    std::vector<VorbisLink> found = headers.finish();
    if (findings != nullptr) {
        for (const VorbisLink& link : found) {
            findings->granulesSayNothing |= link.granules.sayNothing;
            findings->granulesContradict |=
                link.granules.contradicting > 0 && !link.granules.sayNothing;
            findings->packetsUndecodable |= link.granules.undecodablePackets > 0;
        }
        findings->strayPagesDropped |= headers.droppedPages() > 0;
        findings->cutShort |= headers.linkCutShort();
        findings->packetsUndecodable |= headers.packetsBeyondSetup() > 0;
    }
    if (links != nullptr) {
        *links = std::move(found);
    }
    if (patches != nullptr) {
        *patches = headers.takePatches();
    }
    return whole && headers.droppedPages() == 0;
}

} // namespace

bool checkVorbisData(const char* bytes, std::size_t size, std::vector<VorbisLink>* links,
                     OggPageFindings* findings, OggBytePatches* patches) {
    return checkPages(links, findings, patches, bytes, size);
}

bool checkVorbisData(std::istream& stream, std::vector<VorbisLink>* links,
                     OggPageFindings* findings, OggBytePatches* patches) {
    return checkPages(links, findings, patches, stream);
}

} // namespace Kyed
