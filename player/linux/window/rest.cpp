#include "player/linux/window/rest.h"

#include <SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace {

int waitMs(std::chrono::milliseconds limit) {
    return static_cast<int>(
        std::clamp<std::chrono::milliseconds::rep>(limit.count(), 0, longestRest.count()));
}

void signal(int eventDescriptor) {
    const std::uint64_t one = 1;
    while (::write(eventDescriptor, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

// Waits until first or the stop has something to read; returns whether first has (and the stop
// not).
bool awaitUnlessStopped(int first, int stop) {
    pollfd watched[2] = {{first, POLLIN, 0}, {stop, POLLIN, 0}};
    while (::poll(watched, 2, -1) < 0 && errno == EINTR) {
    }
    return watched[1].revents == 0 && watched[0].revents != 0;
}

} // namespace

Rest::Rest(int descriptor) : descriptor_(descriptor) {
    if (descriptor_ < 0)
        return;
    armed_ = ::eventfd(0, EFD_CLOEXEC);
    stop_ = ::eventfd(0, EFD_CLOEXEC);
    if (armed_ < 0 || stop_ < 0)
        return; // the descriptor is then looked at when each rest ends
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
    const Uint32 wakeType = SDL_RegisterEvents(1);
    for (;;) {
        // A rest begins (rests begun meanwhile count as one)...
        if (!awaitUnlessStopped(armed_, stop_))
            return;
        std::uint64_t rests = 0;
        while (::read(armed_, &rests, sizeof rests) < 0 && errno == EINTR) {
        }
        // ...and ends when the descriptor has something to read. The event comes once for each
        // rest: until the next one begins, a descriptor still unread is not looked at again.
        if (!awaitUnlessStopped(descriptor_, stop_))
            return;
        if (wakeType != static_cast<Uint32>(-1)) {
            SDL_Event wake{};
            wake.type = wakeType;
            SDL_PushEvent(&wake);
        }
    }
}

void Rest::until(std::chrono::milliseconds limit) {
    if (watcher_.joinable())
        signal(armed_);
    SDL_WaitEventTimeout(nullptr, waitMs(limit));
}
