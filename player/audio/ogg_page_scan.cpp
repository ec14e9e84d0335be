#include "player/audio/ogg_page_scan.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>

namespace Kyed {

namespace {

// Bytes handed to the page finder at a time: the finder keeps at most one unfinished page
// (65,307 bytes at the most) besides them.
constexpr std::size_t chunkBytes = 64 * 1024;

// Takes the data in chunks and finds its pages; whole while every byte so far belongs to a page.
class PageScan {
public:
    PageScan() { ogg_sync_init(&sync_); }
    ~PageScan() { ogg_sync_clear(&sync_); }
    PageScan(const PageScan&) = delete;
    PageScan& operator=(const PageScan&) = delete;

    // The chunk's bytes are written into the buffer fill hands out; false once a fault is found.
    template <class Fill> bool add(std::size_t bytes, Fill fill) {
        char* buffer = ogg_sync_buffer(&sync_, static_cast<long>(bytes));
        if (buffer == nullptr) {
            return whole_ = false;
        }
        const std::size_t filled = fill(buffer);
        ogg_sync_wrote(&sync_, static_cast<long>(filled));
        ogg_page page;
        for (;;) {
            const long found = ogg_sync_pageseek(&sync_, &page);
            if (found == 0) {
                break; // needs more bytes
            }
            if (found < 0) {
                return whole_ = false; // bytes skipped: no page starts there, or its checksum fails
            }
            if (!follows(page)) {
                return whole_ = false; // a page of the stream is missing, or out of its place
            }
        }
        return true;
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
        lastSerial_ = serial;
        lastNumber_ = number;
        return next;
    }

    ogg_sync_state sync_{};
    bool whole_ = true;
    int lastSerial_ = 0;
    long lastNumber_ = 0;
};

} // namespace

bool oggPagesAreWhole(const char* bytes, std::size_t size) {
    PageScan scan;
    for (std::size_t offset = 0; offset < size;) {
        const std::size_t chunk = std::min(chunkBytes, size - offset);
        if (!scan.add(chunk, [&](char* buffer) {
                std::memcpy(buffer, bytes + offset, chunk);
                return chunk;
            })) {
            return false;
        }
        offset += chunk;
    }
    return scan.wholeAtEnd();
}

bool oggPagesAreWhole(std::istream& stream) {
    PageScan scan;
    bool more = true;
    while (more) {
        const bool added = scan.add(chunkBytes, [&](char* buffer) {
            stream.read(buffer, static_cast<std::streamsize>(chunkBytes));
            more = static_cast<std::size_t>(stream.gcount()) == chunkBytes;
            return static_cast<std::size_t>(stream.gcount());
        });
        if (!added) {
            return false;
        }
    }
    return !stream.bad() && scan.wholeAtEnd();
}

} // namespace Kyed
