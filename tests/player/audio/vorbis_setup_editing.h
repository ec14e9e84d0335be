#pragma once
// Test support: damaged Vorbis setup headers made from a whole Ogg Vorbis file (one link, as
// oggenc writes it). The three header packets are taken out with the Ogg library, the setup
// packet's fields are found with the player's own setup parser and changed bit by bit, and the
// headers are paged again with the Ogg library (checksums computed anew) in front of the file's
// audio pages, which stay as they were. Also: a setup header spliced from two streams, as a page
// that ends inside the setup packet followed by another stream's page of the same serial number;
// and pages edited one by one (flags, numbers, more packets), each with its checksum made right.

#include "player/audio/pages/vorbis_setup_check.h"
#include "tests/player/audio/vorbis_setup_writer.h"

#include <ogg/ogg.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace MusicTest {

// A packet's bits, least significant first within each byte, as Vorbis packs them.
class PacketBits {
public:
    explicit PacketBits(const std::string& bytes) {
        for (unsigned char byte : bytes) {
            for (int i = 0; i < 8; ++i) {
                bits_.push_back((byte >> i & 1) != 0);
            }
        }
    }

    std::uint32_t read(std::size_t position, unsigned count) const {
        std::uint32_t value = 0;
        for (unsigned i = 0; i < count; ++i) {
            value |= std::uint32_t(bits_.at(position + i)) << i;
        }
        return value;
    }
    void write(std::size_t position, unsigned count, std::uint32_t value) {
        for (unsigned i = 0; i < count; ++i) {
            bits_.at(position + i) = (value >> i & 1) != 0;
        }
    }
    void erase(std::size_t position, std::size_t count) {
        bits_.erase(bits_.begin() + static_cast<std::ptrdiff_t>(position),
                    bits_.begin() + static_cast<std::ptrdiff_t>(position + count));
    }
    // The bytes, the last one filled up with zero bits.
    std::string bytes() const {
        std::string out((bits_.size() + 7) / 8, '\0');
        for (std::size_t i = 0; i < bits_.size(); ++i) {
            out[i / 8] = static_cast<char>(out[i / 8] | (bits_[i] ? 1 << (i % 8) : 0));
        }
        return out;
    }

private:
    std::vector<bool> bits_;
};

// A one-link Ogg Vorbis file cut into its header packets and the bytes of its audio pages.
struct VorbisFileParts {
    int serial = 0;
    std::string identification, comment, setup;
    std::vector<std::string> headerPages; // the pages that hold the three headers
    std::string audioPages;
    int firstAudioPage = 0; // its page sequence number
};

inline std::string pageBytes(const ogg_page& page) {
    return std::string(reinterpret_cast<const char*>(page.header), page.header_len) +
           std::string(reinterpret_cast<const char*>(page.body), page.body_len);
}

inline VorbisFileParts splitVorbisFile(const std::string& file) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(file.size()));
    std::memcpy(buffer, file.data(), file.size());
    ogg_sync_wrote(&sync, static_cast<long>(file.size()));
    ogg_stream_state stream;
    VorbisFileParts parts;
    std::size_t offset = 0;
    int packets = 0;
    ogg_page page;
    while (packets < 3 && ogg_sync_pageout(&sync, &page) == 1) {
        if (offset == 0) {
            parts.serial = ogg_page_serialno(&page);
            ogg_stream_init(&stream, parts.serial);
        }
        offset += static_cast<std::size_t>(page.header_len + page.body_len);
        parts.headerPages.push_back(pageBytes(page));
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        while (packets < 3 && ogg_stream_packetout(&stream, &packet) == 1) {
            std::string& header = packets == 0   ? parts.identification
                                  : packets == 1 ? parts.comment
                                                 : parts.setup;
            header.assign(reinterpret_cast<const char*>(packet.packet),
                          static_cast<std::size_t>(packet.bytes));
            ++packets;
        }
    }
    if (offset != 0) {
        ogg_stream_clear(&stream);
    }
    ogg_sync_clear(&sync);
    if (packets < 3 || offset >= file.size()) {
        throw std::runtime_error("not an Ogg Vorbis file with audio pages");
    }
    parts.audioPages = file.substr(offset);
    parts.firstAudioPage = static_cast<int>(parts.headerPages.size());
    return parts;
}

// The file with its setup header replaced: the headers paged anew, the audio pages as they were.
inline std::string withSetup(const VorbisFileParts& parts, const std::string& setup) {
    ogg_stream_state stream;
    ogg_stream_init(&stream, parts.serial);
    std::string out;
    const std::string* headers[] = {&parts.identification, &parts.comment, &setup};
    int pages = 0;
    for (int i = 0; i < 3; ++i) {
        ogg_packet packet{};
        packet.packet = reinterpret_cast<unsigned char*>(const_cast<char*>(headers[i]->data()));
        packet.bytes = static_cast<long>(headers[i]->size());
        packet.b_o_s = i == 0;
        packet.packetno = i;
        ogg_stream_packetin(&stream, &packet);
        // The identification header on a page of its own, the other two together, as oggenc does.
        ogg_page page;
        while ((i == 0 || i == 2) && ogg_stream_flush(&stream, &page) != 0) {
            out += pageBytes(page);
            ++pages;
        }
    }
    ogg_stream_clear(&stream);
    if (pages != parts.firstAudioPage) {
        throw std::runtime_error("the headers took another number of pages");
    }
    return out + parts.audioPages;
}

// The setup header of parts changed by edit, which gets the packet's bits and the parse's layout.
inline std::string
withEditedSetup(const VorbisFileParts& parts,
                const std::function<void(PacketBits&, const Kyed::VorbisSetupLayout&)>& edit) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(parts.setup.data());
    const auto identification = Kyed::readVorbisIdentification(
        reinterpret_cast<const unsigned char*>(parts.identification.data()),
        parts.identification.size());
    const Kyed::VorbisSetupLayout layout =
        Kyed::readVorbisSetup(bytes, parts.setup.size(), identification->channels);
    PacketBits bits(parts.setup);
    edit(bits, layout);
    return withSetup(parts, bits.bytes());
}

// Where a codebook's dimension lies, and the first code length of a book that lists every
// entry's length in order (neither ordered nor sparse).
inline std::size_t dimensionBit(const Kyed::VorbisCodebookLayout& book) {
    return book.startBit + 24;
}
inline std::size_t firstLengthBit(const Kyed::VorbisCodebookLayout& book) {
    return book.startBit + 24 + 16 + 24 + 1 + 1;
}

// The file with one code length changed in its first book that lists every entry's length in
// turn: the book's codes no longer form a complete prefix code.
inline std::string withOneCodeLengthChanged(const VorbisFileParts& parts) {
    return withEditedSetup(parts, [](PacketBits& bits, const Kyed::VorbisSetupLayout& setup) {
        for (const Kyed::VorbisCodebookLayout& book : setup.codebooks) {
            if (!book.ordered && !book.sparse && book.entries > 1) {
                const std::size_t at = firstLengthBit(book);
                bits.write(at, 5, bits.read(at, 5) ^ 1);
                return;
            }
        }
        throw std::runtime_error("no book lists its code lengths in turn");
    });
}

// The first book that lists each entry's code length in turn and has a lattice of values.
inline const Kyed::VorbisCodebookLayout& plainLatticeBook(const Kyed::VorbisSetupLayout& setup) {
    for (const auto& book : setup.codebooks) {
        if (!book.ordered && !book.sparse && book.lookupType == 1 && book.entries > 1) {
            return book;
        }
    }
    throw std::runtime_error("no plain lattice book");
}

// The file with that lattice book's dimension made 0.
inline std::string withLatticeDimensionZero(const VorbisFileParts& parts) {
    return withEditedSetup(parts, [](PacketBits& bits, const Kyed::VorbisSetupLayout& setup) {
        bits.write(dimensionBit(plainLatticeBook(setup)), 16, 0);
    });
}

// The file with the type of its first residue that lists a lattice book made 0 and, when
// bookDimensionZero, that book given dimension 0 and lookup type 2 (which then has no values:
// they are taken out of the packet).
inline std::string withResidueTypeZero(const VorbisFileParts& parts, bool bookDimensionZero) {
    return withEditedSetup(parts, [&](PacketBits& bits, const Kyed::VorbisSetupLayout& setup) {
        for (const Kyed::VorbisResidueLayout& residue : setup.residues) {
            for (int number : residue.books) {
                const Kyed::VorbisCodebookLayout& book =
                    setup.codebooks[static_cast<std::size_t>(number)];
                if (book.lookupType != 1) {
                    continue;
                }
                bits.write(residue.typeBit, 16, 0); // before the erasure moves what follows
                if (bookDimensionZero) {
                    bits.erase(book.valuesBit, book.endBit - book.valuesBit);
                    bits.write(book.lookupTypeBit, 4, 2);
                    bits.write(dimensionBit(book), 16, 0);
                }
                return;
            }
        }
        throw std::runtime_error("no residue lists a lattice book");
    });
}

// The file with the exponents of the minimum and delta of its first residue's first stage book
// set to exponent (0 to 1023): the decoder's values of the book get binary points about
// exponent - 800, which the residue shifts them from to its own of -8.
inline std::string withStageBookExponents(const VorbisFileParts& parts, std::uint32_t exponent) {
    return withEditedSetup(parts, [&](PacketBits& bits, const Kyed::VorbisSetupLayout& setup) {
        for (const Kyed::VorbisResidueLayout& residue : setup.residues) {
            if (!residue.books.empty()) {
                const std::size_t minimumBit =
                    setup.codebooks[static_cast<std::size_t>(residue.books.front())].lookupTypeBit +
                    4;
                bits.write(minimumBit + 21, 10, exponent);
                bits.write(minimumBit + 32 + 21, 10, exponent);
                return;
            }
        }
        throw std::runtime_error("no residue has a stage book");
    });
}

// A page of the header and body, its checksum computed by the Ogg library.
inline std::string withChecksum(std::string header, std::string body) {
    ogg_page page{};
    page.header = reinterpret_cast<unsigned char*>(header.data());
    page.header_len = static_cast<long>(header.size());
    page.body = reinterpret_cast<unsigned char*>(body.data());
    page.body_len = static_cast<long>(body.size());
    ogg_page_checksum_set(&page);
    return header + body;
}

// An Ogg page of the stream from its parts, its checksum computed by the Ogg library.
inline std::string makePage(int serial, int sequence, bool continued,
                            const std::vector<unsigned char>& lacing, const std::string& body) {
    std::string header(27, '\0');
    std::memcpy(header.data(), "OggS", 4);
    header[5] = continued ? 1 : 0;
    for (int i = 0; i < 4; ++i) {
        header[14 + i] = static_cast<char>(serial >> (8 * i));
        header[18 + i] = static_cast<char>(sequence >> (8 * i));
    }
    header[26] = static_cast<char>(lacing.size());
    header.append(lacing.begin(), lacing.end());
    return withChecksum(header, body);
}

// A page of Ogg data being edited: its place and its bytes.
struct EditedPage {
    std::size_t index = 0;  // among the pages of the data
    std::size_t offset = 0; // of its first byte in the data as it was
    std::string header;
    std::string body;
    std::string after; // bytes to put after the page
};

// The data with each of its Ogg pages changed by edit, and its checksum computed anew; the bytes
// outside pages stay as they were.
inline std::string withPagesEdited(const std::string& bytes,
                                   const std::function<void(EditedPage&)>& edit) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    std::memcpy(buffer, bytes.data(), bytes.size());
    ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
    std::string out;
    std::size_t offset = 0;
    std::size_t index = 0;
    ogg_page page;
    for (long found; (found = ogg_sync_pageseek(&sync, &page)) != 0;) {
        const auto length = static_cast<std::size_t>(found < 0 ? -found : found);
        if (found < 0) {
            out.append(bytes, offset, length);
        } else {
            EditedPage edited{index++, offset,
                              std::string(reinterpret_cast<const char*>(page.header),
                                          static_cast<std::size_t>(page.header_len)),
                              std::string(reinterpret_cast<const char*>(page.body),
                                          static_cast<std::size_t>(page.body_len)),
                              ""};
            edit(edited);
            out += withChecksum(edited.header, edited.body) + edited.after;
        }
        offset += length;
    }
    ogg_sync_clear(&sync);
    return out + bytes.substr(offset);
}

// The Ogg Vorbis data with the rate its identification header claims changed (on the first page,
// which holds that header alone): the same samples, played at another rate.
inline std::string withRate(const std::string& bytes, std::uint32_t rate) {
    return withPagesEdited(bytes, [rate](EditedPage& page) {
        if (page.index != 0)
            return;
        for (int i = 0; i < 4; ++i)
            page.body[12 + std::size_t(i)] = static_cast<char>(rate >> (8 * i));
    });
}

// The Ogg data with every page given the serial number (checksums computed anew): a link of a
// chain made from a file of another serial.
inline std::string withSerial(const std::string& data, int serial) {
    return withPagesEdited(data, [serial](EditedPage& page) {
        for (int i = 0; i < 4; ++i) {
            page.header[14 + std::size_t(i)] = static_cast<char>(serial >> (8 * i));
        }
    });
}

// count copies of the Ogg data of one link, each given its own serial number from firstSerial on: a
// chain.
inline std::string chainOf(const std::string& link, std::size_t count, int firstSerial) {
    std::string chain;
    for (std::size_t i = 0; i < count; ++i) {
        chain += withSerial(link, firstSerial + static_cast<int>(i));
    }
    return chain;
}

// A chain of count links of parts with the smallest setup (writeSetup's) instead of its own: the
// audio no longer matches the setup, but each link's headers cost the decoder least, which makes
// the longest chains its memory limits let through.
inline std::string chainOfSmallestLinks(const VorbisFileParts& parts, std::size_t count) {
    const auto identification = Kyed::readVorbisIdentification(
        reinterpret_cast<const unsigned char*>(parts.identification.data()),
        parts.identification.size());
    const auto channels = static_cast<std::uint32_t>(identification->channels);
    return chainOf(withSetup(parts, writeSetup({}, channels)), count, 5000);
}

// Sets a page's page number.
inline void setPageNumber(std::string& header, std::uint32_t number) {
    for (int i = 0; i < 4; ++i) {
        header[18 + std::size_t(i)] = static_cast<char>(number >> (8 * i));
    }
}
inline std::uint32_t pageNumber(const std::string& header) {
    std::uint32_t number = 0;
    for (int i = 0; i < 4; ++i) {
        number |= std::uint32_t(static_cast<unsigned char>(header[18 + std::size_t(i)])) << (8 * i);
    }
    return number;
}
constexpr char beginsStream = 0x02; // the header type flag of a stream's first page

// Adds the bytes to the page as one more packet, at the end of its body; false when the page has
// no room for its segments or its last packet goes on to the next page.
inline bool addPacket(EditedPage& page, const std::string& packet) {
    std::string lacing(packet.size() / 255, '\xff');
    lacing += static_cast<char>(packet.size() % 255);
    const std::size_t segments = static_cast<unsigned char>(page.header[26]) + lacing.size();
    if (segments > 255 || static_cast<unsigned char>(page.header.back()) == 255) {
        return false;
    }
    page.header[26] = static_cast<char>(segments);
    page.header += lacing;
    page.body += packet;
    return true;
}

// The data with hidden (whole pages) inside the body of its page that holds the byte at offset
// middle: it rides as one more packet on the first page from there that has room for it.
inline std::string withPagesHidden(const std::string& bytes, std::size_t middle,
                                   const std::string& hidden) {
    bool done = false;
    std::string out = withPagesEdited(bytes, [&](EditedPage& page) {
        if (!done && page.offset + page.header.size() + page.body.size() > middle) {
            done = addPacket(page, hidden);
        }
    });
    if (!done) {
        throw std::runtime_error("no page to hide pages in");
    }
    return out;
}

// The headers of first with its setup cut after whole 255-byte segments, so that the page ends
// inside the packet, followed by second's audio pages (the same serial number, the next page
// number): the Ogg library joins the two into one setup packet, as for a file cut and pasted
// from two streams.
inline std::string splicedSetup(const VorbisFileParts& first, const VorbisFileParts& second) {
    const std::size_t kept = first.setup.size() / 255 / 2 * 255;
    std::vector<unsigned char> lacing;
    for (std::size_t left = first.comment.size();; left -= 255) {
        lacing.push_back(static_cast<unsigned char>(left < 255 ? left : 255));
        if (left < 255) {
            break;
        }
    }
    lacing.insert(lacing.end(), kept / 255, 255);
    const std::string page =
        makePage(first.serial, 1, false, lacing, first.comment + first.setup.substr(0, kept));
    if (first.serial != second.serial || second.firstAudioPage != 2) {
        throw std::runtime_error("streams that do not splice");
    }
    return first.headerPages.front() + page + second.audioPages;
}

// The granule position a page's header carries.
inline std::int64_t granuleOf(const std::string& header) {
    std::uint64_t granule = 0;
    for (int i = 7; i >= 0; --i) {
        granule = granule << 8 | static_cast<unsigned char>(header[6 + std::size_t(i)]);
    }
    return static_cast<std::int64_t>(granule);
}

// The Ogg data with the granule positions of its pages changed by edit (page index, granule), the
// checksums computed anew: the pages stay whole.
inline std::string
withGranules(const std::string& bytes,
             const std::function<std::int64_t(std::size_t, std::int64_t)>& edit) {
    return withPagesEdited(bytes, [&](EditedPage& page) {
        const auto granule = static_cast<std::uint64_t>(edit(page.index, granuleOf(page.header)));
        for (int i = 0; i < 8; ++i) {
            page.header[6 + std::size_t(i)] = static_cast<char>(granule >> (8 * i));
        }
    });
}

// The Ogg data with granule position -1 on every page of audio but the last, as a stream whose
// sample numbers were lost: the music is timed by the samples it decodes to.
inline std::string withoutSampleNumbers(const std::string& bytes) {
    std::size_t pages = 0;
    withPagesEdited(bytes, [&](EditedPage&) { ++pages; });
    return withGranules(
        bytes, [&](std::size_t i, std::int64_t g) { return g > 0 && i + 1 < pages ? -1 : g; });
}

// A page of one packet with the granule position and flags given, its checksum computed.
inline std::string pageOf(int serial, std::uint32_t sequence, std::int64_t granule, bool last,
                          const std::string& packet) {
    std::string page = makePage(serial, static_cast<int>(sequence), false,
                                {static_cast<unsigned char>(packet.size())}, packet);
    std::string header = page.substr(0, 28);
    header[5] = last ? 0x04 : 0x00;
    for (int i = 0; i < 8; ++i) {
        header[6 + std::size_t(i)] =
            static_cast<char>(static_cast<std::uint64_t>(granule) >> (8 * i));
    }
    header[22] = header[23] = header[24] = header[25] = 0;
    return withChecksum(header, page.substr(28));
}

// A link the decoder cannot play: the headers of parts, then pages that each follow a lost one
// and carry only a packet the decoder drops (its first bit set, as a header's). Every read the
// decoder tries finds a hole and nothing to decode, so it gives up inside the link. Its granule
// positions make it samplesPerPage samples a page long.
inline std::string undecodableLink(const VorbisFileParts& parts, int pages,
                                   std::int64_t samplesPerPage) {
    std::string link;
    for (const std::string& page : parts.headerPages) {
        link += page;
    }
    for (int i = 0; i < pages; ++i) {
        link += pageOf(parts.serial, std::uint32_t(parts.firstAudioPage + 1 + 2 * i),
                       samplesPerPage * (i + 1), i + 1 == pages, std::string(1, '\x01'));
    }
    return link;
}

} // namespace MusicTest
