#pragma once
// Finds Ogg pages hidden inside other pages: byte ranges that read as a whole page (the capture
// pattern, then a header and body with the right checksum) but begin inside a page that the
// linear walk over the data found (or inside an unfinished page at the data's end). The walk
// never sees them; the Vorbis decoder does, since its link search and seeks start reading at
// offsets of their own and take the first page found there. Such data is refused.
//
// Only the bytes of each page found are searched, for the capture pattern, and only there is a
// checksum computed, so that whole data costs one pass for the pattern. The checksum of a
// candidate's body comes from checksums running over the data, so that bodies that overlap cost
// their bytes once (a comment that names the capture pattern many times costs little). Data full
// of patterns is refused once their checksums would cost more than a read of the data again.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kyed {

// The Ogg checksum of size bytes at data followed by zeros bytes of 0. It is linear: a page's
// checksum changes by the checksum of a change to its bytes alone.
std::uint32_t oggChecksum(const unsigned char* data, std::size_t size, std::uint64_t zeros = 0);

// Bytes of the data at hand: those from offset start (in the data) to offset end lie at bytes.
struct OggBytes {
    const char* bytes = nullptr;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

class OggHiddenPageSearch {
public:
    // A page of the walk, from offset start to offset end: the capture patterns after its first
    // byte are checked as soon as at holds the bytes they need (at holds the whole page), else
    // when later bytes come. Throws std::runtime_error("vorbis: Invalid Ogg data: a page hidden
    // inside another page") for a whole page found, and "vorbis: Invalid Ogg data: too many
    // capture patterns inside pages" when the checksums grow too costly.
    void searchPage(std::uint64_t start, std::uint64_t end, const OggBytes& at);
    // More bytes came: the patterns left waiting are checked. Every pattern waiting lies at most
    // one page's length before the bytes that came last.
    void searchWaiting(const OggBytes& at);
    // The data ends at.end; bytes from offset unfinished on are an unfinished page, searched as
    // the inside of a page. The patterns still waiting begin no page.
    void finish(std::uint64_t unfinished, const OggBytes& at);

private:
    enum class Found { Page, NoPage, MoreBytesNeeded };
    Found pageAt(std::uint64_t offset, const OggBytes& at, bool atEnd);
    void check(std::uint64_t offset, const OggBytes& at, bool atEnd);
    void searchBetween(std::uint64_t from, std::uint64_t to, const OggBytes& at, bool atEnd);

    // Checksums of the data from a start on, one for each byte, so that a body's checksum comes
    // from two of them.
    class RunningChecksums {
    public:
        // The checksum of the bytes from offset from to offset to (at holds them), its run going
        // on, or starting again at from, as far as to; work counts each byte taken.
        std::uint32_t of(std::uint64_t from, std::uint64_t to, const OggBytes& at,
                         std::uint64_t& work);

    private:
        std::uint64_t start_ = 0;
        std::vector<std::uint32_t> values_; // of the bytes from start_ to start_ + i
    };

    std::vector<std::uint64_t> waiting_;
    std::uint64_t checkedBytes_ = 0; // the checksum work so far, in bytes
    RunningChecksums running_;
};

} // namespace Kyed
