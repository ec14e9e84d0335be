#include "player/audio/pages/ogg_hidden_page_search.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Kyed {

namespace {

constexpr std::size_t pageHeaderBytes = 27; // before the lacing values
constexpr std::size_t longestBody = 255 * 255;
// Checksum work allowed beyond the data's own size (whole data needs none).
constexpr std::uint64_t checksumAllowance = 1 << 20;
// The work of joining two checksums, counted as the checksum of this many bytes.
constexpr std::uint64_t joinBytes = 32;

// The Ogg checksum: a CRC of 32 bits over the polynomial 0x04c11db7, from 0, the most significant
// bit first, with no final inversion. It is linear: the checksum of a ‖ b is the checksum of a
// times x^(8 |b|), plus that of b (all modulo the polynomial).
constexpr std::uint32_t polynomial = 0x04c11db7;

struct ChecksumTables {
    std::uint32_t byte[256];
    // x^(8 n) modulo the polynomial, for n up to the longest body.
    std::vector<std::uint32_t> shift;

    ChecksumTables() : shift(longestBody + 1) {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t value = i << 24;
            for (int bit = 0; bit < 8; ++bit) {
                value = (value & 0x80000000u) != 0 ? (value << 1) ^ polynomial : value << 1;
            }
            byte[i] = value;
        }
        shift[0] = 1;
        for (std::size_t n = 1; n < shift.size(); ++n) {
            shift[n] = next(shift[n - 1], 0);
        }
    }

    std::uint32_t next(std::uint32_t checksum, unsigned char value) const {
        return (checksum << 8) ^ byte[(checksum >> 24) ^ value];
    }

    // The checksum moved on over n zero bytes (n at most the longest body).
    std::uint32_t shifted(std::uint32_t checksum, std::size_t n) const {
        const std::uint32_t factor = shift[n];
        std::uint32_t product = 0;
        for (int bit = 31; bit >= 0; --bit) {
            product = (product & 0x80000000u) != 0 ? (product << 1) ^ polynomial : product << 1;
            if ((checksum >> bit & 1) != 0) {
                product ^= factor;
            }
        }
        return product;
    }
};

const ChecksumTables& checksumTables() {
    static const ChecksumTables tables;
    return tables;
}

} // namespace

std::uint32_t oggChecksum(const unsigned char* data, std::size_t size, std::uint64_t zeros) {
    const ChecksumTables& tables = checksumTables();
    std::uint32_t checksum = 0;
    for (std::size_t i = 0; i < size; ++i) {
        checksum = tables.next(checksum, data[i]);
    }
    for (std::uint64_t n = 0; zeros > 0; zeros -= n) {
        n = std::min<std::uint64_t>(zeros, longestBody);
        checksum = tables.shifted(checksum, static_cast<std::size_t>(n));
    }
    return checksum;
}

std::uint32_t OggHiddenPageSearch::RunningChecksums::of(std::uint64_t from, std::uint64_t to,
                                                        const OggBytes& at, std::uint64_t& work) {
    const ChecksumTables& tables = checksumTables();
    if (values_.empty() || from < start_ || from > start_ + values_.size() - 1) {
        values_.assign(1, 0); // a new run, from from
        start_ = from;
    } else if (from - start_ > values_.size() / 2 && from - start_ > (std::uint64_t(1) << 16)) {
        // The checksums before from serve no later page: the run keeps its base.
        values_.erase(values_.begin(),
                      values_.begin() + static_cast<std::ptrdiff_t>(from - start_));
        start_ = from;
    }
    for (std::uint64_t offset = start_ + values_.size() - 1; offset < to; ++offset) {
        const auto value = static_cast<unsigned char>(at.bytes[offset - at.start]);
        values_.push_back(tables.next(values_.back(), value));
        ++work;
    }
    return values_[to - start_] ^
           tables.shifted(values_[from - start_], static_cast<std::size_t>(to - from));
}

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
    // The header's checksum (its checksum field as 0, as the library computes it), moved on over
    // the body and joined with the body's, which comes from the checksums running over the data:
    // each byte of the data is taken once, however many candidates' bodies it lies in.
    const ChecksumTables& tables = checksumTables();
    std::uint32_t checksum = 0;
    for (std::size_t i = 0; i < headerBytes; ++i) {
        checksum = tables.next(checksum, i >= 22 && i < 26 ? 0 : page[i]);
    }
    const std::uint64_t bodyStart = offset + headerBytes;
    checkedBytes_ += headerBytes + joinBytes;
    checksum = tables.shifted(checksum, bodyBytes) ^
               running_.of(bodyStart, bodyStart + bodyBytes, at, checkedBytes_);
    if (checkedBytes_ > at.end + checksumAllowance) {
        throw std::runtime_error(
            "vorbis: Invalid Ogg data: too many capture patterns inside pages");
    }
    const std::uint32_t stored = std::uint32_t(page[22]) | std::uint32_t(page[23]) << 8 |
                                 std::uint32_t(page[24]) << 16 | std::uint32_t(page[25]) << 24;
    return checksum == stored ? Found::Page : Found::NoPage;
}

} // namespace Kyed
