#include "player/audio/pages/ogg_hidden_page_search.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Kyed {

namespace {

constexpr std::size_t pageHeaderBytes = 27; // before the lacing values
// Checksum bytes allowed beyond the data's own size (whole data needs none).
constexpr std::uint64_t checksumAllowance = 1 << 20;

} // namespace

void OggHiddenPageSearch::searchPage(std::uint64_t start, std::uint64_t end, const OggBytes& at) {
    searchBetween(start + 1, end, at, false);
}

void OggHiddenPageSearch::searchWaiting(const OggBytes& at) {
    std::vector<std::uint64_t> waiting;
    waiting.swap(waiting_);
    for (const std::uint64_t offset : waiting) {
        check(offset, at, false);
    }
}

void OggHiddenPageSearch::finish(std::uint64_t unfinished, const OggBytes& at) {
    for (const std::uint64_t offset : waiting_) {
        check(offset, at, true);
    }
    waiting_.clear();
    searchBetween(unfinished + 1, at.end, at, true);
}

void OggHiddenPageSearch::searchBetween(std::uint64_t from, std::uint64_t to, const OggBytes& at,
                                        bool atEnd) {
    from = std::max(from, at.start);
    to = std::min(to, at.end);
    const char* const base = at.bytes - at.start;
    for (std::uint64_t offset = from; offset < to;) {
        const void* found = std::memchr(base + offset, 'O', static_cast<std::size_t>(to - offset));
        if (found == nullptr) {
            return;
        }
        offset = static_cast<std::uint64_t>(static_cast<const char*>(found) - base);
        check(offset, at, atEnd);
        ++offset;
    }
}

void OggHiddenPageSearch::check(std::uint64_t offset, const OggBytes& at, bool atEnd) {
    switch (pageAt(offset, at, atEnd)) {
    case Found::Page:
        throw std::runtime_error("vorbis: Invalid Ogg data: a page hidden inside another page");
    case Found::MoreBytesNeeded:
        waiting_.push_back(offset);
        break;
    case Found::NoPage:
        break;
    }
}

// Whether the bytes at offset are a whole page, read as the Ogg library's page finder reads them.
OggHiddenPageSearch::Found OggHiddenPageSearch::pageAt(std::uint64_t offset, const OggBytes& at,
                                                       bool atEnd) {
    const auto* page = reinterpret_cast<const unsigned char*>(at.bytes + (offset - at.start));
    const std::uint64_t available = at.end - offset;
    const Found cutShort = atEnd ? Found::NoPage : Found::MoreBytesNeeded;
    if (available < 4) {
        return cutShort;
    }
    if (std::memcmp(page, "OggS", 4) != 0) {
        return Found::NoPage;
    }
    if (available < pageHeaderBytes) {
        return cutShort;
    }
    const std::size_t headerBytes = pageHeaderBytes + page[26];
    if (available < headerBytes) {
        return cutShort;
    }
    std::size_t bodyBytes = 0;
    for (std::size_t i = pageHeaderBytes; i < headerBytes; ++i) {
        bodyBytes += page[i];
    }
    if (available < headerBytes + bodyBytes) {
        return cutShort;
    }
    checkedBytes_ += headerBytes + bodyBytes;
    if (checkedBytes_ > at.end + checksumAllowance) {
        throw std::runtime_error(
            "vorbis: Invalid Ogg data: too many capture patterns inside pages");
    }
    // The library computes a page's checksum into its header: a copy's, here.
    unsigned char header[pageHeaderBytes + 255];
    std::memcpy(header, page, headerBytes);
    ogg_page candidate{};
    candidate.header = header;
    candidate.header_len = static_cast<long>(headerBytes);
    candidate.body = const_cast<unsigned char*>(page + headerBytes); // only read
    candidate.body_len = static_cast<long>(bodyBytes);
    ogg_page_checksum_set(&candidate);
    return std::memcmp(header + 22, page + 22, 4) == 0 ? Found::Page : Found::NoPage;
}

} // namespace Kyed
