#pragma once
// The PortAudio calls of the Windows music output, behind a narrow interface: portAudioLibrary()
// calls the library itself, and tests put a scripted one in its place to play out devices, errors
// and the stream callback.

#include <portaudio.h>

class PortAudioApi {
public:
    virtual ~PortAudioApi() = default;

    virtual PaError initialize() = 0;
    virtual PaError terminate() = 0;
    virtual const char* errorText(PaError error) = 0;

    virtual PaDeviceIndex deviceCount() = 0;
    virtual PaDeviceIndex defaultOutputDevice() = 0;
    // Null for an index that names no device.
    virtual const PaDeviceInfo* deviceInfo(PaDeviceIndex device) = 0;
    virtual PaHostApiIndex hostApiCount() = 0;
    virtual const PaHostApiInfo* hostApiInfo(PaHostApiIndex hostApi) = 0;

    virtual PaError openStream(PaStream** stream, const PaStreamParameters* input,
                               const PaStreamParameters* output, double sampleRate,
                               unsigned long framesPerBuffer, PaStreamFlags flags,
                               PaStreamCallback* callback, void* userData) = 0;
    virtual const PaStreamInfo* streamInfo(PaStream* stream) = 0;
    virtual PaError startStream(PaStream* stream) = 0;
    virtual PaError closeStream(PaStream* stream) = 0;

protected:
    PortAudioApi() = default;
    PortAudioApi(const PortAudioApi&) = default;
    PortAudioApi& operator=(const PortAudioApi&) = default;
};

// The PortAudio library of the process.
PortAudioApi& portAudioLibrary();
