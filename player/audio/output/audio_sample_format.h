#pragma once

#include <SDL2/SDL_audio.h>

namespace Kyed {

// The SDL audio format for a decoder's sample-format number: 0 signed 8-bit, 1 signed 16-bit, 3
// signed 32-bit, 4 32-bit float, all little-endian. Any other number throws
// std::runtime_error("unsupported audio sample format").
SDL_AudioFormat sdlAudioFormat(int sampleFormat);

} // namespace Kyed
