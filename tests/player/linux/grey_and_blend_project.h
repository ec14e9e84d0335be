#pragma once
// Test support for the picture of the player and of its capture: a 16:9 production of two
// full-frame colours whose on-screen values tell how they were encoded and blended.

#include "effect/nodes/color/rgb_nodes.h"
#include "effect/nodes/flow/seq_nodes.h"
#include "effect/nodes/post/mask_fade_nodes.h"
#include "player/project/project.h"
#include "tests/player/linux/front_end_test_support.h"
#include "tools/make_sample/project_builder.h"

#include <cstdint>

namespace FrontEndTest {

// What the production of makeGreyThenBlendProject shows, sRGB-encoded (8 bits a channel).
struct ShownColour {
    int red, green, blue;
};
constexpr ShownColour shownGrey{188, 188, 188};
constexpr ShownColour shownBlend{255, 188, 188};

// Fills project (empty) with a production of 16:9 showing mid-grey (half the light of white) until
// greyEndMs, then half-transparent white blended over red until lengthMs: sRGB-encoded, shownGrey
// and shownBlend. Unencoded, the grey would be 128; mixed in the encoded values instead of in
// light, the blend would be (255, 128, 128).
inline void makeGreyThenBlendProject(Kyed::Project& project, std::uint64_t greyEndMs,
                                     std::uint64_t lengthMs) {
    using namespace Kyed::Effect;
    nodeRegistry();
    project.setAspectRatio(16, 9);
    project.setLength(lengthMs);
    SampleProduction::ProjectBuilder build(project);
    Node* grey = build.node("rgb");
    for (std::uint32_t channel : {RgbNodeSlots::red, RgbNodeSlots::green, RgbNodeSlots::blue})
        build.setFloat(grey, channel, 0.5f);
    Node* blend = build.node("draw-seq");
    Node* red = build.node("rgb");
    build.setFloat(red, RgbNodeSlots::red, 1);
    Node* fade = build.node("fade");
    build.setHsv(fade, FadeNodeSlots::color, {0, 0, 1, 0.5f});
    build.connect(blend, SeqNodeSlots::sequence, red);
    build.connect(blend, SeqNodeSlots::sequence, fade);
    Kyed::MainChannel* channel = build.channel("picture");
    build.place(channel, build.effect("grey", grey, grey), 0, greyEndMs);
    build.place(channel, build.effect("blend", blend, blend), greyEndMs, lengthMs - greyEndMs);
    build.finish();
}

} // namespace FrontEndTest
