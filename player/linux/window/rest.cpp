#include "player/linux/window/rest.h"

#include <SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>

namespace {

void signal(int eventDescriptor) {
    const std::uint64_t one = 1;
    while (::write(eventDescriptor, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

// What the watcher waits for, most urgent first.
enum class Woken { stop, quit, first };

// Waits until first (when not negative), the quit or the stop has something to read.
Woken await(int first, int quit, int stop) {
    pollfd watched[3] = {{stop, POLLIN, 0}, {quit, POLLIN, 0}, {first, POLLIN, 0}};
    for (;;) {
        while (::poll(watched, 3, -1) < 0 && errno == EINTR) {
        }
        if (watched[0].revents != 0)
            return Woken::stop;
        if (watched[1].revents != 0)
            return Woken::quit;
        if (watched[2].revents != 0)
            return Woken::first;
    }
}

void push(Uint32 type) {
    if (type == static_cast<Uint32>(-1))
        return;
    SDL_Event event{};
    event.type = type;
    SDL_PushEvent(&event);
}

} // namespace

int restTimeoutMs(std::chrono::milliseconds limit, std::chrono::milliseconds longest) {
    const std::chrono::milliseconds::rep lasts =
        std::clamp<std::chrono::milliseconds::rep>(limit.count(), 0, longest.count());
    return lasts < std::numeric_limits<int>::max() ? static_cast<int>(lasts) : -1;
}

Rest::Rest(int descriptor, int quit, std::chrono::milliseconds longest)
    : descriptor_(descriptor), quit_(quit), longest_(longest) {
    if (descriptor_ < 0 && quit_ < 0)
        return;
    armed_ = ::eventfd(0, EFD_CLOEXEC);
    stop_ = ::eventfd(0, EFD_CLOEXEC);
    if (armed_ < 0 || stop_ < 0)
        return; // the descriptor is then looked at when each rest ends, and SDL notes the signals
    wakeType_ = SDL_RegisterEvents(1);
    watcher_ = std::thread([this] { watch(); });
}

Rest::~Rest() {
    if (watcher_.joinable()) {
        signal(stop_);
        watcher_.join();
    }
    for (const int own : {armed_, stop_}) {
        if (own >= 0)
            ::close(own);
    }
}

void Rest::watch() {
    for (;;) {
        // A rest begins (rests begun meanwhile count as one)...
        Woken woken = await(descriptor_ >= 0 ? armed_ : -1, quit_, stop_);
        if (woken == Woken::first) {
            std::uint64_t rests = 0;
            while (::read(armed_, &rests, sizeof rests) < 0 && errno == EINTR) {
            }
            // ...and ends when the descriptor has something to read. The event comes once for
            // each rest: until the next one begins, a descriptor still unread is not looked at
            // again.
            woken = await(descriptor_, quit_, stop_);
            if (woken == Woken::first)
                push(wakeType_);
        }
        if (woken == Woken::stop)
            return;
        if (woken == Woken::quit) {
            // Taken by the play's events as a closed window is: the program ends.
            push(SDL_QUIT);
            return;
        }
    }
}

void Rest::until(std::chrono::milliseconds limit) {
    if (watcher_.joinable() && descriptor_ >= 0)
        signal(armed_);
    // The watcher ends the rest for everything else that may end it: nothing is looked at again
    // on a clock.
    const bool watched = watcher_.joinable() && quit_ >= 0;
    SDL_WaitEventTimeout(
        nullptr, restTimeoutMs(limit, watched ? std::chrono::milliseconds::max() : longest_));
}
