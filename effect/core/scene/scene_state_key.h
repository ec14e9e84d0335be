#pragma once
// The part of a SceneState that chooses bank programs: the light setup and the HDR and fog flags.
// A node that keeps programs built for one scene state compares the next state's key with the
// kept one and builds again only when they differ. The mode, the matrices, the light values and
// the reflection and environment pass flags are not part of it.

#include "effect/core/scene/shader_bank_types.h"

#include <cstdint>

namespace Kyed::Effect {

struct SceneState;

struct SceneStateKey {
    // Bits of flags.
    enum Flag : std::uint8_t { Hdr = 0x1, Fog = 0x2 };

    ShaderBank::LightSetup lightSetup; // every descriptor 0 in a new key
    std::uint8_t flags = 0;

    // Every descriptor to 0, both flag bits clear.
    void reset() { *this = SceneStateKey{}; }
    // Whether the state's light setup, HDR flag or fog flag differs from the key.
    bool differs(const SceneState& state) const;
    // Takes the state's light setup and flags.
    void assign(const SceneState& state);
    // assign when the state differs; whether it did.
    bool update(const SceneState& state);

    bool operator==(const SceneStateKey& other) const {
        return flags == other.flags && lightSetup == other.lightSetup;
    }
    bool operator!=(const SceneStateKey& other) const { return !(*this == other); }
};

} // namespace Kyed::Effect
