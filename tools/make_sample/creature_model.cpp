#include "tools/make_sample/creature_model.h"

#include "tools/make_sample/pi.h"

#include <array>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace SampleProduction {

namespace {

namespace Kym = Kyed::Effect::Kym;
using Kym::KymBone;
using Kym::KymCurve;
using Kym::KymKey;
using Kym::KymWriter;

constexpr float bodyLength = 6.0f;
constexpr float boneLength = bodyLength / creatureSpineBones;
// Position, normal, one uv layer, then the bone bytes and four weights.
constexpr std::uint32_t bodyStride = 6 + 2 + 5;
constexpr int animationFrames = 180;

// Body radius along the spine (0 at the tail, 1 at the head): thin ends, a fuller middle.
float radiusAt(float along) {
    return 0.25f + 0.45f * std::sin(pi * (0.15f + 0.8f * along));
}

// A sway of the spine: a cyclic Bezier curve of one rotation-quaternion channel, its phase moved
// along the body so that a wave runs from the head to the tail.
KymCurve swayCurve(const char* channel, float amplitude, int phase) {
    KymCurve curve{"bezier", "cyclic", channel, {}};
    for (int k = 0; k <= 4; ++k) {
        const float frame = static_cast<float>(k * animationFrames / 4);
        const float value = amplitude * std::sin(pi * 0.5f * static_cast<float>(k + phase));
        curve.keys.push_back({frame, value, frame - 10, value, frame + 10, value, "b"});
    }
    return curve;
}

// The spine: a chain of bones, each one bone length further along y than its parent.
KymBone spine(int bone) {
    KymBone node("spine" + std::to_string(bone));
    const float offset = bone == 0 ? 0 : boneLength;
    const float absolute = static_cast<float>(bone) * boneLength - bodyLength / 2;
    node.matrix = std::array<float, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, bone == 0 ? absolute : offset, 0};
    node.binding = std::array<float, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, -absolute, 0};
    node.rotation = std::array<float, 4>{0, 0, 0, 1};
    node.curves = {swayCurve("QuatZ", 0.12f, bone), swayCurve("QuatX", 0.04f, bone + 1),
                   {"const", "const", "QuatW", {{0, 1}}}};
    if (bone + 1 < creatureSpineBones)
        node.children = {spine(bone + 1)};
    return node;
}

void writeMaterials(KymWriter& w) {
    w.materials(4, [](KymWriter& m, std::uint32_t i) {
        if (i == 0) {
            m.word("skin").word("dif").floats({0.35f, 0.62f, 0.22f}).word("spec").floats({1, 1, 0.9f});
            m.word("shine").f32(0.4f).word("hard").i32(30).word("shader").word("phong");
            m.word("amb").f32(0.15f);
        } else if (i == 1) {
            m.word("belly").word("dif_linear").floats({0.7f, 0.55f, 0.2f}).word("dif_int").f32(0.9f);
            m.word("amb").f32(0.1f).word("twosided").i32(1);
        } else if (i == 2) {
            m.word("eyes").word("dif").floats({0.05f, 0.05f, 0.08f}).word("spec").floats({1, 1, 1});
            m.word("shine").f32(1).word("hard").i32(100).word("emit").f32(0.3f);
            m.word("shader").word("phong");
        } else {
            // The floor: a translucent slate that lets its reflection show through.
            m.word("floor").word("dif").floats({0.42f, 0.45f, 0.52f}).word("alpha").f32(0.65f);
            m.word("amb").f32(0.2f);
        }
    });
}

// The skinned body: rings of vertices around the spine, each weighted to the two nearest bones;
// the quads of the lower third of every ring are drawn with the belly material.
void writeBody(KymWriter& w) {
    std::vector<float> slots;
    std::vector<std::uint8_t> bones;
    std::vector<float> weights;
    for (int ring = 0; ring < creatureRings; ++ring) {
        const float along = static_cast<float>(ring) / (creatureRings - 1);
        const float y = along * bodyLength - bodyLength / 2;
        const float radius = radiusAt(along);
        const float bonePosition = along * (creatureSpineBones - 1);
        const int bone = std::min(static_cast<int>(bonePosition), creatureSpineBones - 2);
        const float blend = bonePosition - static_cast<float>(bone);
        for (int k = 0; k < creatureRingVertices; ++k) {
            const float angle = 2 * pi * static_cast<float>(k) / creatureRingVertices;
            const float nx = std::cos(angle);
            const float nz = std::sin(angle);
            slots.insert(slots.end(), {radius * nx, y, radius * nz + radius, nx, 0, nz,
                                       static_cast<float>(k) / creatureRingVertices, along});
            bones.insert(bones.end(), {static_cast<std::uint8_t>(bone),
                                       static_cast<std::uint8_t>(bone + 1), 0, 0});
            weights.insert(weights.end(), {1 - blend, blend, 0, 0});
        }
    }
    std::vector<std::array<std::uint32_t, 3>> skin;
    std::vector<std::array<std::uint32_t, 3>> belly;
    for (int ring = 0; ring + 1 < creatureRings; ++ring) {
        for (int k = 0; k < creatureRingVertices; ++k) {
            const auto at = [](int r, int v) {
                return static_cast<std::uint32_t>(r * creatureRingVertices + v % creatureRingVertices);
            };
            auto& faces = k >= creatureRingVertices * 7 / 12 && k < creatureRingVertices * 11 / 12 ? belly : skin;
            faces.push_back({at(ring, k), at(ring + 1, k), at(ring + 1, k + 1)});
            faces.push_back({at(ring, k), at(ring + 1, k + 1), at(ring, k + 1)});
        }
    }
    std::vector<std::array<std::uint32_t, 3>> faces = skin;
    faces.insert(faces.end(), belly.begin(), belly.end());

    w.beginObject("mesh", "Creature").word("layers").u32(1);
    w.curve({"linear", "cyclic", "LocY", {{0, 0}, {static_cast<float>(animationFrames), 1.5f}}});
    w.curve({"dyn", "cyclic", "LocZ",
             {{0, 0, -5, 0, 5, 0, "b"}, {45, 0.15f, 40, 0.15f, 50, 0.15f, "c"},
              {90, 0, 85, 0, 95, 0, "l"}, {180, 0, 175, 0, 185, 0, "b"}}});
    w.words("materials", {"skin", "belly"}).words("uv_layers", {"diffuse.mip"});
    w.bones({spine(0)});
    w.skinnedVertices(bodyStride, slots, bones, weights);
    w.faces({{static_cast<std::uint32_t>(skin.size()), 0, {""}},
             {static_cast<std::uint32_t>(belly.size()), 1, {""}}},
            faces);
    w.end();
}

// The floor the creature stands on, a square of 16 facing up at z 0, translucent: a mirror, on
// its own layer.
void writeFloor(KymWriter& w) {
    w.beginObject("mesh", "Floor").word("layers").u32(creatureFloorLayer);
    w.words("materials", {"floor"});
    w.vertices(6, {-8, -8, 0, 0, 0, 1, 8, -8, 0, 0, 0, 1, 8, 8, 0, 0, 0, 1, -8, 8, 0, 0, 0, 1});
    w.faces({{2, 0, {}}}, {{0, 1, 2}, {0, 2, 3}}).end();
}

// Two eyes at the head: small octahedra.
void writeEyes(KymWriter& w) {
    std::vector<float> slots;
    std::vector<std::array<std::uint32_t, 3>> faces;
    const float headY = bodyLength / 2;
    const float eyeRadius = 0.12f;
    for (float side : {-1.0f, 1.0f}) {
        const std::uint32_t first = static_cast<std::uint32_t>(slots.size() / 6);
        const std::array<std::array<float, 3>, 6> directions = {
            {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}};
        for (const auto& d : directions)
            slots.insert(slots.end(), {side * 0.25f + eyeRadius * d[0], headY - 0.1f + eyeRadius * d[1],
                                       0.75f + eyeRadius * d[2], d[0], d[1], d[2]});
        const std::array<std::array<std::uint32_t, 3>, 8> octahedron = {
            {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}}};
        for (const auto& face : octahedron)
            faces.push_back({first + face[0], first + face[1], first + face[2]});
    }
    w.beginObject("mesh", "Eyes").words("materials", {"eyes"}).vertices(6, slots);
    w.faces({{static_cast<std::uint32_t>(faces.size()), 0, {}}}, faces).end();
}

void writeLampsAndCamera(KymWriter& w) {
    w.beginObject("lamp", "Key").word("loc").floats({4, -5, 7}).word("rot").floats({40, 0, 35});
    w.word("type").word("spot").word("color").floats({1, 0.92f, 0.8f}).word("energy").f32(1.5f);
    w.word("spotsize").f32(50).word("spotblend").f32(0.2f).word("distance").f32(30).end();
    w.beginObject("lamp", "Fill").word("loc").floats({-5, -3, 4}).word("type").word("hemi");
    w.word("color_linear").floats({0.25f, 0.3f, 0.45f}).word("energy").f32(0.6f).end();
    // The rim light circles the creature once per animation loop.
    w.beginObject("lamp", "Rim").word("loc").floats({0, 6, 5}).word("rot").floats({-45, 0, 0});
    w.curve({"linear", "cyclic", "RotZ", {{0, 0}, {static_cast<float>(animationFrames), 360}}});
    w.word("type").word("sun").word("color").floats({0.9f, 0.95f, 1}).word("energy").f32(0.8f).end();

    w.beginObject("camera", "Cam").word("loc").floats({0, -10, 4}).word("rot").floats({70, 0, 0});
    w.curve({"linear", "const", "Lens", {{0, 45}, {static_cast<float>(animationFrames), 35}}});
    w.word("persp").word("fovy").f32(45).word("clip").floats({0.1f, 60}).word("up").floats({0, 0, 1}).end();
}

// A closed path around the creature: the control points of a closed cubic B-spline on a circle,
// weight 1 each.
void writePath(KymWriter& w) {
    w.beginObject("curve", "Path").word("loc").floats({0, 0, 0.1f}).word("points").u32(creaturePathPoints);
    for (int i = 0; i < creaturePathPoints; ++i) {
        const float angle = 2 * pi * static_cast<float>(i) / creaturePathPoints;
        w.floats({5 * std::cos(angle), 5 * std::sin(angle), 0.3f * std::sin(2 * angle), 1});
    }
    w.end();
}

} // namespace

std::string buildCreatureModel(Kym::KymEncoding encoding) {
    KymWriter w(encoding);
    w.magic().beginScene("creature");
    writeMaterials(w);
    writeLampsAndCamera(w);
    writeBody(w);
    writeEyes(w);
    writeFloor(w);
    // The camera tracks the creature: "track" finds only records read before it.
    w.word("track").word("Cam").word("Creature");
    writePath(w);
    w.word("markers").u32(3).i32(0).word("wake").i32(60).word("crawl").i32(150).word("rest");
    w.word("anim_bounds").u32(0).u32(animationFrames).word("fps").f32(30);
    w.word("active_camera").word("Cam");
    w.end();
    return w.bytes();
}

} // namespace SampleProduction
