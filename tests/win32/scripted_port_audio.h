#pragma once
// A PortAudio the test scripts: its devices and host APIs, the errors of its calls, and a stream
// whose callback the test runs, from its own thread when it likes.

#include "win32/port_audio_api.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

class ScriptedPortAudio final : public PortAudioApi {
public:
    struct Device {
        std::string name;
        int hostApi = 0;
        int outputChannels = 2;
        double highLatency = 0.1;
        bool hasInfo = true;
        bool hasName = true;
    };

    static Device device(const std::string& name, int hostApi = 0, int outputChannels = 2,
                         double highLatency = 0.1) {
        Device d;
        d.name = name;
        d.hostApi = hostApi;
        d.outputChannels = outputChannels;
        d.highLatency = highLatency;
        return d;
    }

    // Devices, host APIs and the default output device.
    std::vector<Device> devices;
    std::vector<std::string> hostApis{"MME"};
    PaDeviceIndex defaultOutput = 0;
    // Answers of deviceCount: the next scripted error first, then the number of devices.
    std::deque<PaError> deviceCountErrors;
    // Results of openStream and startStream, used up one per call (paNoError when none is left).
    std::deque<PaError> openResults;
    std::deque<PaError> startResults;
    double streamLatency = 0.05; // the opened stream's output latency in seconds

    // What the output asked for.
    int opens = 0;
    int starts = 0;
    int closes = 0;
    PaStream* lastClosed = nullptr; // the stream of the last closeStream
    int deviceCounts = 0;
    std::optional<PaStreamParameters> outputParameters;
    bool hadInput = false;
    double sampleRate = 0;
    unsigned long framesPerBuffer = 1;
    PaStreamFlags flags = 1;

    // Runs the open stream's callback once for frames frames; the bytes it wrote.
    std::vector<std::int16_t> callBack(unsigned long frames) {
        std::vector<std::int16_t> buffer(frames * static_cast<std::size_t>(channels()), 12345);
        const int result = callback_(nullptr, buffer.data(), frames, nullptr, 0, userData_);
        lastResult = result;
        return buffer;
    }
    bool streamOpen() const { return callback_ != nullptr; }
    int lastResult = -1;

    PaError initialize() override { return paNoError; }
    PaError terminate() override { return paNoError; }
    const char* errorText(PaError error) override {
        switch (error) {
        case paInvalidDevice:
            return "Invalid device";
        case paDeviceUnavailable:
            return "Device unavailable";
        case paInsufficientMemory:
            return "Insufficient memory";
        default:
            return "Unanticipated host error";
        }
    }
    PaDeviceIndex deviceCount() override {
        ++deviceCounts;
        if (!deviceCountErrors.empty()) {
            const PaError error = deviceCountErrors.front();
            deviceCountErrors.pop_front();
            return error;
        }
        return static_cast<PaDeviceIndex>(devices.size());
    }
    PaDeviceIndex defaultOutputDevice() override { return defaultOutput; }
    const PaDeviceInfo* deviceInfo(PaDeviceIndex device) override {
        if (device < 0 || static_cast<std::size_t>(device) >= devices.size() ||
            !devices[device].hasInfo)
            return nullptr;
        infos_.resize(devices.size());
        const Device& d = devices[device];
        PaDeviceInfo& info = infos_[device];
        info = PaDeviceInfo{};
        info.structVersion = 2;
        info.name = d.hasName ? d.name.c_str() : nullptr;
        info.hostApi = d.hostApi;
        info.maxOutputChannels = d.outputChannels;
        info.defaultHighOutputLatency = d.highLatency;
        return &info;
    }
    PaHostApiIndex hostApiCount() override { return static_cast<PaHostApiIndex>(hostApis.size()); }
    const PaHostApiInfo* hostApiInfo(PaHostApiIndex hostApi) override {
        if (hostApi < 0 || static_cast<std::size_t>(hostApi) >= hostApis.size())
            return nullptr;
        hostApiInfos_.resize(hostApis.size());
        PaHostApiInfo& info = hostApiInfos_[hostApi];
        info = PaHostApiInfo{};
        info.name = hostApis[hostApi].c_str();
        return &info;
    }
    PaError openStream(PaStream** stream, const PaStreamParameters* input,
                       const PaStreamParameters* output, double rate, unsigned long frames,
                       PaStreamFlags streamFlags, PaStreamCallback* callback,
                       void* userData) override {
        ++opens;
        hadInput = input != nullptr;
        outputParameters = *output;
        sampleRate = rate;
        framesPerBuffer = frames;
        flags = streamFlags;
        const PaError result = next(openResults);
        if (result != paNoError)
            return result;
        *stream = &streamHandle_;
        callback_ = callback;
        userData_ = userData;
        streamInfo_.outputLatency = streamLatency;
        return paNoError;
    }
    const PaStreamInfo* streamInfo(PaStream*) override { return &streamInfo_; }
    PaError startStream(PaStream*) override {
        ++starts;
        return next(startResults);
    }
    PaError closeStream(PaStream* stream) override {
        ++closes;
        lastClosed = stream;
        if (stream == nullptr)
            return paBadStreamPtr; // as the library answers
        callback_ = nullptr;
        userData_ = nullptr;
        return paNoError;
    }

private:
    static PaError next(std::deque<PaError>& results) {
        if (results.empty())
            return paNoError;
        const PaError result = results.front();
        results.pop_front();
        return result;
    }
    int channels() const { return outputParameters ? outputParameters->channelCount : 2; }

    std::deque<PaDeviceInfo> infos_; // deques: growing keeps earlier answers in place
    std::deque<PaHostApiInfo> hostApiInfos_;
    PaStreamInfo streamInfo_{};
    int streamHandle_ = 0;
    PaStreamCallback* callback_ = nullptr;
    void* userData_ = nullptr;
};
