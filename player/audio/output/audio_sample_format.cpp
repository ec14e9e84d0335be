/*
 * Turns a decoder's sample-format number into the SDL constant that AudioOutput::openDevice
 * requests.
 */
#include "player/audio/output/audio_sample_format.h"

#include <stdexcept>

namespace Kyed {

SDL_AudioFormat sdlAudioFormat(int sampleFormat) {
    switch (sampleFormat) {
    case 0:
        return AUDIO_S8;
    case 1:
        return AUDIO_S16LSB;
    case 3:
        return AUDIO_S32LSB;
    case 4:
        return AUDIO_F32LSB;
    // The gap at 2 lands here too; openDevice calls this before opening anything, so the device
    // stays closed.
    default:
        throw std::runtime_error("unsupported audio sample format");
    }
}

} // namespace Kyed
