#pragma once
// Test support: writer-made scene bodies shared by the reader tests and the fuzz target's seeds.

#include "effect/kym/file/kym_writer.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace KyTest {

namespace KymFixture {

using Kyed::Effect::Kym::KymBone;
using Kyed::Effect::Kym::KymCurve;
using Kyed::Effect::Kym::KymRange;
using Kyed::Effect::Kym::KymWriter;

// A material list of one material, "red".
inline void redMaterial(KymWriter& w) {
    w.materials(1, [](KymWriter& m, std::uint32_t) {
        m.word("red").word("dif").floats({1, 0, 0}).word("shine").f32(0.5f).word("spec").floats({1, 1, 1});
    });
}

// Three vertices of stride 6 (position, normal) forming one triangle.
inline std::vector<float> triangleSlots() {
    return {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1};
}

// A mesh of one triangle drawn with material 0 of the list ["red"].
inline void triangleMesh(KymWriter& w, const std::string& name = "Tri") {
    w.beginObject("mesh", name).words("materials", {"red"}).vertices(6, triangleSlots());
    w.faces({{1, 0, {}}}, {{0, 1, 2}}).end();
}

// A mesh of one triangle whose range names three textures (the last two beyond its layers, the
// first of those the same file as the layer's) but whose vertices have one uv layer, sampled
// without mipmaps.
inline void slotsBeyondTheLayers(KymWriter& w) {
    redMaterial(w);
    w.beginObject("mesh", "Tri").words("materials", {"red"}).words("uv_layers", {"diffuse.nomip"});
    w.vertices(8, {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 1});
    w.faces({{1, 0, {"skin.png", "skin.png", "other.png"}}}, {{0, 1, 2}}).end();
}

// Every kind of record and section: materials (with shader names), a textured mesh with layers
// (floorLayers: its uv layers' names; its vertices have room for two, its first range names two
// textures), a skinned and animated mesh, a camera that tracks it, lamps, a path curve, markers
// and the animation settings.
inline void showcaseWithFloorLayers(KymWriter& w, const std::vector<std::string>& floorLayers) {
    w.word("vshaders").u32(1).word("wave").word("void main() { gl_Position = ftransform(); }");
    w.materials(2, [](KymWriter& m, std::uint32_t i) {
        if (i == 0) {
            m.word("skin").word("dif").floats({0.9f, 0.6f, 0.5f}).word("dif_int").f32(0.8f);
            m.word("spec").floats({1, 1, 1}).word("shine").f32(0.3f).word("hard").i32(40);
            m.word("amb").f32(0.2f).word("shader").word("phong").word("vertexobj").word("wave");
        } else {
            m.word("shell").word("dif_linear").floats({0.1f, 0.2f, 0.3f}).word("emit").f32(0.4f);
            m.word("alpha").f32(0.5f).word("alpha_test").f32(0.25f).word("twosided").i32(1);
            m.word("bump_scale").f32(2).word("compress_env").i32(1);
        }
    });
    w.beginObject("lamp", "Key").word("loc").floats({4, -4, 6}).word("type").word("spot");
    w.word("spotsize").f32(60).word("color").floats({1, 0.9f, 0.8f}).word("energy").f32(2).end();
    w.beginObject("lamp", "Fill").word("type").word("hemi").word("color_linear").floats({0.2f, 0.3f, 0.4f});
    w.word("distance").f32(30).word("linear").f32(0.1f).word("quadratic").f32(0.01f).word("spotblend").f32(0.2f).end();

    // A textured quad with two layers and two ranges.
    w.beginObject("mesh", "Floor").word("layers").u32(3).word("size").floats({4, 4, 1});
    w.words("materials", {"shell", "skin"}).words("uv_layers", floorLayers);
    w.vertices(10, {-1, -1, 0, 0, 0, 1, 0, 0, 0, 0,  1, -1, 0, 0, 0, 1, 1, 0, 1, 0,
                    1,  1,  0, 0, 0, 1, 1, 1, 1, 1,  -1, 1, 0, 0, 0, 1, 0, 1, 0, 1});
    w.faces({{1, 0, {"floor.png", "light.png"}}, {1, 1, {"floor.png"}}}, {{0, 1, 2}, {0, 2, 3}});
    w.end();

    // A skinned, animated arm of three bones.
    KymCurve swing{"bezier", "cyclic", "QuatZ", {{0, 0, -5, 0, 5, 0}, {20, 0.5f, 15, 0.5f, 25, 0.5f}}};
    KymBone hand("Hand");
    hand.location = std::array<float, 3>{0, 0, 1};
    hand.curves = {swing};
    KymBone forearm("Forearm");
    forearm.rotation = std::array<float, 4>{0, 0, 0, 1};
    forearm.children = {hand};
    KymBone upper("Upper");
    upper.matrix = std::array<float, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1};
    upper.children = {forearm};
    w.beginObject("mesh", "Arm");
    w.curve({"linear", "const", "LocX", {{0, 0}, {40, 2}}});
    w.curve({"dyn", "cyclic", "RotZ", {{0, 0, -1, 0, 1, 0, "c"}, {10, 90, 9, 90, 11, 90, "l"}}});
    w.words("materials", {"skin"}).bones({upper});
    std::vector<float> slots;
    std::vector<std::uint8_t> boneBytes;
    std::vector<float> weights;
    for (int v = 0; v < 6; ++v) {
        const float z = static_cast<float>(v / 2);
        slots.insert(slots.end(), {static_cast<float>(v % 2), 0, z, 0, 1, 0});
        boneBytes.insert(boneBytes.end(), {static_cast<std::uint8_t>(v / 2), 0, 0, 0});
        weights.insert(weights.end(), {1, 0, 0, 0});
    }
    w.skinnedVertices(11, slots, boneBytes, weights);
    w.faces({{4, 0, {}}}, {{0, 1, 3}, {0, 3, 2}, {2, 3, 5}, {2, 5, 4}});
    w.end();

    w.beginObject("camera", "Cam").word("loc").floats({0, -8, 3}).word("rot").floats({70, 0, 0});
    w.curve({"linear", "const", "Lens", {{0, 50}, {60, 35}}});
    w.word("persp").word("fovy").f32(45).word("clip").floats({0.5f, 200}).word("up").floats({0, 0, 1}).end();
    w.beginObject("camera", "Top").word("ortho").word("scale").f32(6).end();
    w.beginObject("curve", "Path").word("points").u32(2).floats({0, 0, 0, 1, 1, 0, 0, 1});
    w.word("points").u32(1).floats({1, 1, 0, 1}).end();
    w.word("track").word("Cam").word("Arm");
    w.word("markers").u32(2).i32(5).word("intro").i32(30).word("outro");
    w.word("anim_bounds").u32(1).u32(60).word("fps").f32(25).word("active_camera").word("Cam");
}

inline void showcase(KymWriter& w) {
    showcaseWithFloorLayers(w, {"diffuse.srgb", "lt.Key"});
}

// The showcase as a damaged text file had it: the floor's count of uv layers 1, and its one
// layer's name taking in what followed ("diffuse.srgb", the length and "lt.Key"): one layer,
// vertices with room for two, a range naming two textures.
inline void showcaseWithOneSwallowingLayer(KymWriter& w) {
    showcaseWithFloorLayers(w, {"diffuse.srgb\n6\nlt.Key"});
}

} // namespace KymFixture

} // namespace KyTest
