/*
 * Passes each call of the PortAudio interface unchanged to the matching library function, so error
 * codes and pointers reach the caller exactly as PortAudio returned them. The class holds no state
 * of its own; what lasts between calls lives in the library. Start-up and shutdown stay explicit:
 * the caller must initialize before asking for devices or opening streams, and terminate
 * afterwards.
 */
#include "win32/port_audio_api.h"

namespace {

class PortAudioLibrary final : public PortAudioApi {
public:
    PaError initialize() override { return Pa_Initialize(); }
    PaError terminate() override { return Pa_Terminate(); }
    const char* errorText(PaError error) override { return Pa_GetErrorText(error); }

    PaDeviceIndex deviceCount() override { return Pa_GetDeviceCount(); }
    PaDeviceIndex defaultOutputDevice() override { return Pa_GetDefaultOutputDevice(); }
    const PaDeviceInfo* deviceInfo(PaDeviceIndex device) override {
        return Pa_GetDeviceInfo(device);
    }
    PaHostApiIndex hostApiCount() override { return Pa_GetHostApiCount(); }
    const PaHostApiInfo* hostApiInfo(PaHostApiIndex hostApi) override {
        return Pa_GetHostApiInfo(hostApi);
    }

    PaError openStream(PaStream** stream, const PaStreamParameters* input,
                       const PaStreamParameters* output, double sampleRate,
                       unsigned long framesPerBuffer, PaStreamFlags flags,
                       PaStreamCallback* callback, void* userData) override {
        return Pa_OpenStream(stream, input, output, sampleRate, framesPerBuffer, flags, callback,
                             userData);
    }
    const PaStreamInfo* streamInfo(PaStream* stream) override { return Pa_GetStreamInfo(stream); }
    PaError startStream(PaStream* stream) override { return Pa_StartStream(stream); }
    PaError closeStream(PaStream* stream) override { return Pa_CloseStream(stream); }
};

} // namespace

PortAudioApi& portAudioLibrary() {
    // Built on the first call and shared by later ones; building it does not initialize PortAudio.
    static PortAudioLibrary library;
    return library;
}
