/*
 * Turns Tremor result codes into exceptions through a switch in which each case returns or throws,
 * so none falls through.
 */
#include "player/audio/decoding/vorbis_error.h"

#include <tremor/ivorbiscodec.h>

#include <stdexcept>

namespace Kyed {

void throwVorbisError(int code) {
    switch (code) {
    case 0:
        return;
    case OV_EREAD:
        throw std::runtime_error("vorbis: A read from media returned an error.");
    case OV_EFAULT:
        throw std::runtime_error(
            "vorbis: Internal logic fault; indicates a bug or heap/stack corruption.");
    case OV_ENOTVORBIS:
        throw std::runtime_error("vorbis: Bitstream is not Vorbis data.");
    case OV_EBADHEADER:
        throw std::runtime_error("vorbis: Invalid Vorbis bitstream header.");
    case OV_EVERSION:
        throw std::runtime_error("vorbis: Vorbis version mismatch.");
    // Positive values land here too, so a byte count or other result above 0 must not be passed
    // in.
    default:
        throw std::runtime_error("vorbis: Unknown error.");
    }
}

} // namespace Kyed
