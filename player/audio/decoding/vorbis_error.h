#pragma once

namespace Kyed {

// Turns an error code of the Vorbis file decoder into a std::runtime_error with the decoder's fixed
// text ("vorbis: Bitstream is not Vorbis data." and the like; "vorbis: Unknown error." for a code
// without a text of its own). Code 0 means success and throws nothing.
void throwVorbisError(int code);

} // namespace Kyed
