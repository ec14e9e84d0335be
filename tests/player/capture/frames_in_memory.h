#pragma once
// A capture's frames kept whole in memory, for tests that compare them.

#include "player/capture/frame_sink.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace CaptureTest {

class FramesInMemory : public Kyed::FrameSink {
public:
    explicit FramesInMemory(std::size_t frameBytes) : frameBytes_(frameBytes) {}
    void writeFrame(const std::uint8_t* rgba) override {
        frames.emplace_back(rgba, rgba + frameBytes_);
    }

    std::vector<std::vector<std::uint8_t>> frames;

private:
    std::size_t frameBytes_;
};

} // namespace CaptureTest
