#pragma once
// The Source type of the pixel-scene stream, its light interface and its state. Only the
// sequence, switch, toggle and link nodes pass this stream on; the two arguments of pixels reach
// their sources unchanged.

#include "base/vector_types.h"
#include "effect/core/streams/sink.h"
#include "effect/core/streams/source_impl.h"

#include <cstdint>

namespace Kyed::Effect {

class PixelSceneSource : public SourceImpl<StreamType_pixel_scene,
                                           SinkImpl<StreamType_pixel_scene, PixelSceneSource>> {
public:
    class LightState;

    virtual void pixels(void* first, void* second) = 0;
};

class PixelSceneSource::LightState {
public:
    LightState() = default;
    LightState(const LightState&) = default;
    LightState& operator=(const LightState&) = default;
    virtual ~LightState();

    virtual std::int32_t lightType() const;    // 0
    virtual Kyen::Rgba position() const;       // (0, 0, 1, 1)
    virtual Kyen::Rgba color() const;          // (1, 1, 1, 1)
    virtual Kyen::Rgba extra() const;          // (0, 0, 0, 0)
    virtual std::uintptr_t firstWord() const;  // 0
    virtual std::uintptr_t secondWord() const; // 0
};

struct PixelSceneState {
    static constexpr std::uint32_t lightSlotCount = 8;

    PixelSceneState() { reset(); }

    // Mode 1, identity matrices, no lights, the trailing bytes 0.
    void reset();

    std::uint32_t mode;
    float matrices[3][16];
    const PixelSceneSource::LightState* lights[lightSlotCount]; // null = free; not owned
    std::uint8_t reserved[32];
};

// The lowest free light slot, or -1 when all eight are taken.
std::int32_t acquirePixelSceneLightSlot(const PixelSceneState& state);

} // namespace Kyed::Effect
