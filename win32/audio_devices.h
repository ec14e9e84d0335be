#pragma once
// The audio side of the Windows front end's start-up: the PortAudio library's start and stop, the
// output devices the launcher offers and the one chosen there.

#include "win32/port_audio_api.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The output devices of a PortAudio library, in the launcher's order: the default output device
// first, then every other device with at least one output channel in PortAudio's order. The list
// is made on first use and kept; a failed count is asked again at the next use.
class AudioDeviceList {
public:
    explicit AudioDeviceList(PortAudioApi& api) : api_(&api) {}

    PortAudioApi& api() const { return *api_; }

    // The number of entries (0 without an output device). Throws "PortAudio: " and the library's
    // text when the library cannot count its devices.
    int count();
    // The entry's display name: "<host API>: <device>" when the library has several host APIs,
    // the device name alone with one, "(null)" for a device without a name (and for an index
    // outside the list).
    std::string name(int index);
    // The selected position becomes index when the list holds it, else 0 (the default device).
    void select(int index);
    int selected() const { return selected_; }
    // The PortAudio device at the selected position; nothing when the list is empty.
    std::optional<PaDeviceIndex> selectedDevice();

private:
    const std::vector<PaDeviceIndex>& devices();

    PortAudioApi* api_;
    std::optional<std::vector<PaDeviceIndex>> devices_;
    int selected_ = 0;
};

// The output devices of the process's PortAudio library, which the functions below use.
AudioDeviceList& processAudioDevices();

// For an error other than paNoError throws std::runtime_error("PortAudio: " + the library's text).
void throwIfPaError(PaError error, PortAudioApi& api = portAudioLibrary());

// Starts the library; its errors are thrown by throwIfPaError.
void initAudio();
// Stops the library (which closes open streams); its result is ignored.
void shutdownAudio();
// The number of output devices of the process's list.
int audioDeviceCount();
// Writes the display name of the list entry into buffer, cut to size - 1 bytes and ended by a zero
// byte. Nothing for a null buffer or size 0.
void audioDeviceName(int index, char* buffer, std::size_t size);
// Chooses the output device by its list index; an index outside the list selects the first.
void selectAudioDevice(int index);
