/*
 * Keeps a list of output devices and translates between positions in it, which callers use, and
 * PortAudio's own device indices. The list is built by whichever query comes first, and the free
 * functions at the end work on one list shared by the process. The library has to be started
 * before that first query can succeed.
 */
#include "win32/audio_devices.h"

#include "base/text.h"

#include <stdexcept>
#include <utility>

int AudioDeviceList::count() {
    return static_cast<int>(devices().size());
}

const std::vector<PaDeviceIndex>& AudioDeviceList::devices() {
    if (devices_)
        return *devices_;
    const PaDeviceIndex count = api_->deviceCount();
    // A negative count is an error code. Throwing here leaves devices_ unset, so the next call
    // asks again.
    if (count < 0)
        throwIfPaError(count, *api_);
    std::vector<PaDeviceIndex> devices;
    const PaDeviceIndex defaultOutput = api_->defaultOutputDevice();
    for (PaDeviceIndex device = 0; device < count; ++device) {
        const PaDeviceInfo* info = api_->deviceInfo(device);
        if (info == nullptr || info->maxOutputChannels <= 0)
            continue;
        // With devices 0 to 3, default 2 and device 1 input-only, the list becomes 2, 0, 3.
        if (device == defaultOutput)
            devices.insert(devices.begin(), device);
        else
            devices.push_back(device);
    }
    devices_ = std::move(devices);
    return *devices_;
}

std::string AudioDeviceList::name(int index) {
    const std::vector<PaDeviceIndex>& list = devices();
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        return "(null)";
    const PaDeviceInfo* info = api_->deviceInfo(list[static_cast<std::size_t>(index)]);
    if (info == nullptr || info->name == nullptr)
        return "(null)";
    if (api_->hostApiCount() > 1) {
        const PaHostApiInfo* hostApi = api_->hostApiInfo(info->hostApi);
        if (hostApi != nullptr && hostApi->name != nullptr)
            return std::string(hostApi->name) + ": " + info->name;
    }
    return info->name;
}

void AudioDeviceList::select(int index) {
    // Counting may build the list and so may throw, in which case the earlier selection stands.
    const int size = count();
    selected_ = index >= 0 && index < size ? index : 0;
}

std::optional<PaDeviceIndex> AudioDeviceList::selectedDevice() {
    const std::vector<PaDeviceIndex>& list = devices();
    if (list.empty())
        return std::nullopt;
    // Converts the list position to PortAudio's index: in a list of 2, 0, 3, position 1 gives
    // device 0.
    return list[static_cast<std::size_t>(selected_) < list.size() ? selected_ : 0];
}

AudioDeviceList& processAudioDevices() {
    static AudioDeviceList devices(portAudioLibrary());
    return devices;
}

void throwIfPaError(PaError error, PortAudioApi& api) {
    if (error == paNoError)
        return;
    const char* text = api.errorText(error);
    // A null text becomes an empty one, since appending a null pointer to a string is undefined.
    throw std::runtime_error(std::string("PortAudio: ") + (text != nullptr ? text : ""));
}

void initAudio() {
    throwIfPaError(portAudioLibrary().initialize());
}

void shutdownAudio() {
    portAudioLibrary().terminate();
}

int audioDeviceCount() {
    return processAudioDevices().count();
}

void audioDeviceName(int index, char* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0)
        return;
    copyTruncated(processAudioDevices().name(index), buffer, size);
}

void selectAudioDevice(int index) {
    processAudioDevices().select(index);
}
