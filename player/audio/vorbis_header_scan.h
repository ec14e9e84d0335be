#pragma once
// Checks the headers of every Vorbis stream in Ogg data (each link of a chain, and each Vorbis
// stream multiplexed with others) with readVorbisIdentification and readVorbisSetup, before the
// decoder opens the data. The packets are put together from the pages with the Ogg library, as the
// decoder puts them together, so both see the same setup header even in damaged data. Streams that
// are not Vorbis, and headers that never arrive whole, are left to the decoder, which refuses them
// itself. Data of more than VorbisSetupLimits::links links (each a run of pages that begin streams,
// and the pages that follow) is refused too: the decoder's open takes stack for each link.

#include <cstddef>
#include <istream>

namespace Kyed {

// Reads the data once, its headers checked and its pages walked together: throws
// std::runtime_error with the text of the first damaged header found ("vorbis: ..."), else tells
// whether the pages are whole (oggPagesAreWhole).
bool checkVorbisData(const char* bytes, std::size_t size);
// Reads the stream to its end; the caller moves it back where it wants.
bool checkVorbisData(std::istream& stream);

} // namespace Kyed
