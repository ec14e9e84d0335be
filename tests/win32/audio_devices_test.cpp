/*
 * Runs the audio device list and the error helper against a scripted PortAudio, in which each test
 * sets the devices, the default output, the host APIs and the errors. The list asks for the
 * devices when it is first used, not when it is constructed, and keeps the answer once that
 * succeeds. Its entries are numbered apart from PortAudio's devices, because the default output
 * moves to the front and devices that cannot play are left out.
 */
#include "win32/audio_devices.h"

#include "tests/win32/scripted_port_audio.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace audio_devices_test {

namespace {

// The defaults describe a device that can play, on the first host API; a case passes 0 or fewer
// outputs for one that cannot.
ScriptedPortAudio::Device device(const std::string& name, int hostApi = 0, int outputs = 2) {
    return ScriptedPortAudio::device(name, hostApi, outputs);
}

std::vector<std::string> names(AudioDeviceList& list) {
    std::vector<std::string> result;
    for (int i = 0; i < list.count(); ++i)
        result.push_back(list.name(i));
    return result;
}

TEST(AudioDeviceList, DefaultOutputFirstThenOutputsInOrder) {
    struct Case {
        const char* name;
        std::vector<ScriptedPortAudio::Device> devices;
        PaDeviceIndex defaultOutput;
        std::vector<std::string> expected;
    };
    // A device that is counted but for which no information can be had. It is made the default
    // below, so both the default and the ordinary path have to pass over it.
    ScriptedPortAudio::Device noInfo = device("gone");
    noInfo.hasInfo = false;
    // In the first row device 1 moves to the front and devices 0 and 2 keep their order: b, a, c.
    // The default is a PortAudio index, which counts inputs as well, so 3 means "phones" in the
    // second row although only two entries are listed.
    const Case cases[] = {
        {"default in the middle", {device("a"), device("b"), device("c")}, 1, {"b", "a", "c"}},
        {"inputs are left out",
         {device("mic", 0, 0), device("speakers"), device("line", 0, -1), device("phones")},
         3,
         {"phones", "speakers"}},
        {"no default output device", {device("a"), device("b")}, paNoDevice, {"a", "b"}},
        {"a default that cannot play is left out", {device("mic", 0, 0), device("b")}, 0, {"b"}},
        {"a device without info is left out", {noInfo, device("b")}, 0, {"b"}},
        {"no device", {}, paNoDevice, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPortAudio api;
        api.devices = c.devices;
        api.defaultOutput = c.defaultOutput;
        AudioDeviceList list(api);
        EXPECT_EQ(names(list), c.expected);
        EXPECT_EQ(api.deviceCounts, 1) << "the list is made once";
    }
}

TEST(AudioDeviceList, DisplayNames) {
    ScriptedPortAudio api;
    ScriptedPortAudio::Device unnamed = device("");
    // A device without a name is still listed. It shows as "(null)" without its host API, the same
    // text as an index outside the list gives.
    unnamed.hasName = false;
    api.devices = {device("Speakers", 1), unnamed, device("Line out", 0)};
    api.hostApis = {"MME", "Windows DirectSound"};
    AudioDeviceList list(api);
    EXPECT_EQ(names(list), (std::vector<std::string>{"Windows DirectSound: Speakers", "(null)",
                                                     "MME: Line out"}));
    EXPECT_EQ(list.name(3), "(null)") << "an index outside the list";
    EXPECT_EQ(list.name(-1), "(null)");

    // Changed after the list was made: the prefix is decided on each call of name(), so it
    // disappears once a single host API is left.
    api.hostApis = {"MME"};
    EXPECT_EQ(list.name(2), "Line out") << "one host API: the device name alone";
}

TEST(AudioDeviceList, SelectionOutsideTheListGivesTheFirst) {
    ScriptedPortAudio api;
    api.devices = {device("a"), device("b"), device("c")};
    api.defaultOutput = 2;
    AudioDeviceList list(api);
    // Pairs of the index asked for and the index then selected. 3 comes right after 2, so its
    // result of 0 shows that a bad index resets the selection and does not just leave the old one.
    const std::pair<int, int> cases[] = {{1, 1}, {2, 2}, {3, 0}, {-1, 0}, {99, 0}, {0, 0}};
    for (const auto& [index, selected] : cases) {
        list.select(index);
        EXPECT_EQ(list.selected(), selected) << index;
    }
    list.select(1);
    EXPECT_EQ(list.selectedDevice(), 0) << "entry 1 is device 0: the default came first";
}

TEST(AudioDeviceList, AFailedCountIsThrownAndAskedAgain) {
    ScriptedPortAudio api;
    api.devices = {device("a")};
    // One scripted error: the first count fails and the second succeeds.
    api.deviceCountErrors = {paInsufficientMemory};
    AudioDeviceList list(api);
    try {
        list.count();
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "PortAudio: Insufficient memory");
    }
    EXPECT_EQ(list.count(), 1);
    // Two queries show that a failure is not remembered as an empty list.
    EXPECT_EQ(api.deviceCounts, 2);
}

TEST(AudioDeviceList, EmptyListSelectsNothing) {
    ScriptedPortAudio api;
    AudioDeviceList list(api);
    // Selecting in an empty list must be harmless, and afterwards there is no device to report.
    list.select(0);
    EXPECT_EQ(list.count(), 0);
    EXPECT_FALSE(list.selectedDevice().has_value());
}

TEST(ThrowIfPaError, NamesTheLibrarysText) {
    ScriptedPortAudio api;
    EXPECT_NO_THROW(throwIfPaError(paNoError, api));
    const std::pair<PaError, const char*> cases[] = {
        {paInvalidDevice, "PortAudio: Invalid device"},
        {paDeviceUnavailable, "PortAudio: Device unavailable"},
    };
    for (const auto& [code, text] : cases) {
        try {
            throwIfPaError(code, api);
            // Records the failure without leaving the test, so the remaining codes are still
            // tried.
            ADD_FAILURE() << "no error for " << code;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), text);
        }
    }
}

} // namespace

} // namespace audio_devices_test
