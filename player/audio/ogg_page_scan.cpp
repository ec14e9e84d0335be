#include "player/audio/ogg_page_scan.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Kyed {

namespace {

// Bytes handed to the page finder at a time: the finder keeps at most one unfinished page
// (65,307 bytes at the most) besides them.
constexpr std::size_t chunkBytes = 64 * 1024;

// Takes the data in chunks, finds its pages and hands them to the visitor; whole while every byte
// so far belongs to a page and every page follows the one before.
class PageScan {
public:
    PageScan(const OggPageVisitor& visit, OggPageFindings* findings)
        : visit_(visit), findings_(findings != nullptr ? *findings : ignoredFindings_) {
        ogg_sync_init(&sync_);
    }
    ~PageScan() { ogg_sync_clear(&sync_); }
    PageScan(const PageScan&) = delete;
    PageScan& operator=(const PageScan&) = delete;

    // The chunk's bytes are written into the buffer fill hands out.
    template <class Fill> void add(std::size_t bytes, Fill fill) {
        char* buffer = ogg_sync_buffer(&sync_, static_cast<long>(bytes));
        if (buffer == nullptr) {
            throw std::runtime_error("vorbis: out of memory");
        }
        ogg_sync_wrote(&sync_, static_cast<long>(fill(buffer)));
        ogg_page page;
        for (;;) {
            const long found = ogg_sync_pageseek(&sync_, &page);
            if (found == 0) {
                return; // needs more bytes
            }
            if (found < 0) {
                findings_.strayBytes = true;
                whole_ = false; // bytes skipped: no page starts there, or its checksum fails
                continue;
            }
            if (!follows(page)) {
                findings_.pagesLost = true;
                whole_ = false; // a page of the stream is missing, or out of its place
            }
            if (visit_) {
                visit_(page);
            }
        }
    }

    // Whole when no fault was found and no unfinished page is left over at the end.
    bool wholeAtEnd() const { return whole_ && sync_.fill == sync_.returned; }

private:
    // Whether the page begins a stream (the next link of a chain), or is the next page of the
    // stream of the page before it.
    bool follows(const ogg_page& page) {
        const int serial = ogg_page_serialno(&page);
        const long number = ogg_page_pageno(&page);
        const bool next =
            ogg_page_bos(&page) != 0 || (serial == lastSerial_ && number == lastNumber_ + 1);
        findings_.cutShort = ogg_page_eos(&page) == 0; // until a later page ends its stream
        lastSerial_ = serial;
        lastNumber_ = number;
        return next;
    }

    const OggPageVisitor& visit_;
    OggPageFindings ignoredFindings_;
    OggPageFindings& findings_;
    ogg_sync_state sync_{};
    bool whole_ = true;
    int lastSerial_ = 0;
    long lastNumber_ = 0;
};

} // namespace

bool oggPagesAreWhole(const char* bytes, std::size_t size, const OggPageVisitor& visit,
                      OggPageFindings* findings) {
    PageScan scan(visit, findings);
    for (std::size_t offset = 0; offset < size;) {
        const std::size_t chunk = std::min(chunkBytes, size - offset);
        scan.add(chunk, [&](char* buffer) {
            std::memcpy(buffer, bytes + offset, chunk);
            return chunk;
        });
        offset += chunk;
    }
    return scan.wholeAtEnd();
}

bool oggPagesAreWhole(std::istream& stream, const OggPageVisitor& visit,
                      OggPageFindings* findings) {
    PageScan scan(visit, findings);
    bool more = true;
    while (more) {
        scan.add(chunkBytes, [&](char* buffer) {
            stream.read(buffer, static_cast<std::streamsize>(chunkBytes));
            more = static_cast<std::size_t>(stream.gcount()) == chunkBytes;
            return static_cast<std::size_t>(stream.gcount());
        });
    }
    return !stream.bad() && scan.wholeAtEnd();
}

} // namespace Kyed
