#include "player/audio/pages/ogg_page_scan.h"

#include "player/audio/pages/ogg_hidden_page_search.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace Kyed {

namespace {

// Bytes handed to the page finder at a time: the finder keeps at most one unfinished page
// (65,307 bytes at the most) besides them.
constexpr std::size_t chunkBytes = 64 * 1024;

// Takes the data in chunks, finds its pages, searches each for pages hidden inside it and hands
// them to the visitor; whole while every byte so far belongs to a page and every page follows the
// one before.
class PageScan {
public:
    PageScan(const OggPageVisitor& visit, OggPageFindings* findings)
        : visit_(visit), findings_(findings != nullptr ? *findings : ignoredFindings_) {
        ogg_sync_init(&sync_);
    }
    ~PageScan() { ogg_sync_clear(&sync_); }
    PageScan(const PageScan&) = delete;
    PageScan& operator=(const PageScan&) = delete;

    // Takes the bytes from offset chunkStart to at.end; at holds them and, before them, the bytes
    // of every page that may still end among them.
    void add(const OggBytes& at, std::uint64_t chunkStart) {
        const auto bytes = static_cast<std::size_t>(at.end - chunkStart);
        if (bytes == 0) {
            return; // (the finder has no buffer to hand out before its first bytes)
        }
        char* buffer = ogg_sync_buffer(&sync_, static_cast<long>(bytes));
        if (buffer == nullptr) {
            throw std::runtime_error("vorbis: out of memory");
        }
        std::memcpy(buffer, at.bytes + (chunkStart - at.start), bytes);
        ogg_sync_wrote(&sync_, static_cast<long>(bytes));
        hidden_.searchWaiting(at);
        ogg_page page;
        for (;;) {
            const long found = ogg_sync_pageseek(&sync_, &page);
            if (found == 0) {
                return; // needs more bytes
            }
            if (found < 0) {
                findings_.strayBytes = true;
                whole_ = false; // bytes skipped: no page starts there, or its checksum fails
                offset_ += static_cast<std::uint64_t>(-found);
                continue;
            }
            const std::uint64_t start = offset_;
            offset_ += static_cast<std::uint64_t>(found);
            if (!follows(page)) {
                findings_.pagesLost = true;
                whole_ = false; // a page of the stream is missing, or out of its place
            }
            hidden_.searchPage(start, offset_, at);
            if (visit_) {
                visit_(page, start);
            }
        }
    }

    // Whole when no fault was found and no unfinished page is left over at the end, which at
    // holds.
    bool wholeAtEnd(const OggBytes& at) {
        hidden_.finish(offset_, at);
        return whole_ && sync_.fill == sync_.returned;
    }

private:
    // Whether the page begins a stream (of the next link of a chain, or multiplexed with others in
    // one link), or is the next page of its own stream. Streams multiplexed in one link take turns
    // page by page; a link's streams end where the next link's first page begins one.
    bool follows(const ogg_page& page) {
        const int serial = ogg_page_serialno(&page);
        const long number = ogg_page_pageno(&page);
        findings_.cutShort = ogg_page_eos(&page) == 0; // until a later page ends its stream
        if (ogg_page_bos(&page) != 0) {
            if (!beginningStreams_) {
                lastNumbers_.clear();
                beginningStreams_ = true;
            }
            lastNumbers_[serial] = number;
            return true;
        }
        beginningStreams_ = false;
        const auto stream = lastNumbers_.find(serial);
        if (stream == lastNumbers_.end()) {
            return false;
        }
        const bool next = number == stream->second + 1;
        stream->second = number;
        return next;
    }

    const OggPageVisitor& visit_;
    OggPageFindings ignoredFindings_;
    OggPageFindings& findings_;
    ogg_sync_state sync_{};
    OggHiddenPageSearch hidden_;
    std::uint64_t offset_ = 0; // of the first byte the page finder has not yet passed
    bool whole_ = true;
    // The last page number of each stream of the link, and whether every page since the first of
    // them began a stream.
    std::unordered_map<int, long> lastNumbers_;
    bool beginningStreams_ = false;
};

} // namespace

bool oggPagesAreWhole(const char* bytes, std::size_t size, const OggPageVisitor& visit,
                      OggPageFindings* findings) {
    PageScan scan(visit, findings);
    for (std::size_t offset = 0; offset < size;) {
        const std::size_t chunk = std::min(chunkBytes, size - offset);
        scan.add(OggBytes{bytes, 0, offset + chunk}, offset);
        offset += chunk;
    }
    return scan.wholeAtEnd(OggBytes{bytes, 0, size});
}

bool oggPagesAreWhole(std::istream& stream, const OggPageVisitor& visit,
                      OggPageFindings* findings) {
    PageScan scan(visit, findings);
    // The chunk before the one just read stays in front of it: it holds the start of every page
    // that ends in the new one.
    std::vector<char> window(2 * chunkBytes);
    OggBytes at{window.data(), 0, 0};
    bool more = true;
    while (more) {
        const auto kept = static_cast<std::size_t>(at.end - at.start);
        stream.read(window.data() + kept, static_cast<std::streamsize>(chunkBytes));
        const auto read = static_cast<std::size_t>(stream.gcount());
        more = read == chunkBytes;
        const std::uint64_t chunkStart = at.end;
        at.end += read;
        scan.add(at, chunkStart);
        if (more) {
            std::memmove(window.data(), window.data() + kept, read);
            at.start = chunkStart;
        }
    }
    return !stream.bad() && scan.wholeAtEnd(at);
}

} // namespace Kyed
