#include "tools/make_sample/swimmer_model.h"

#include "tools/make_sample/pi.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace SampleProduction {

namespace {

namespace Kym = Kyed::Effect::Kym;
using Kym::KymBone;
using Kym::KymWriter;
using Triangles = std::vector<std::array<std::uint32_t, 3>>;

// The body is flattened a little from top to bottom.
constexpr float bodyHeight = 0.75f;
// The curve bones' heads: the first one this far along z, each next one a step further.
constexpr float firstCurveBone = 1;
constexpr float curveBoneStep = 1;
// A frond: its root on the flank just below the middle, its length and its half width at the root.
constexpr float frondDrop = 0.05f;
constexpr float frondLength = 1.4f;
constexpr float frondHalfWidth = 0.22f;

// Body radius along z (0 at the tail, 1 at the head): a thin tail, fuller behind the head.
float swimmerRadiusAt(float along) {
    return 0.12f + 0.5f * std::sin(pi * (0.08f + 0.82f * along));
}

void writeSwimmerMaterials(KymWriter& w) {
    w.materials(3, [](KymWriter& m, std::uint32_t i) {
        if (i == 0) {
            m.word("scales").word("dif").floats({0.2f, 0.7f, 0.75f}).word("spec").floats({1, 1, 1});
            m.word("shine").f32(0.6f).word("hard").i32(40).word("shader").word("phong");
            m.word("amb").f32(0.3f);
        } else if (i == 1) {
            m.word("belly").word("dif").floats({0.85f, 0.8f, 0.55f}).word("amb").f32(0.3f);
        } else {
            m.word("frond").word("dif").floats({1, 0.42f, 0.12f}).word("emit").f32(0.25f);
            m.word("amb").f32(0.3f).word("twosided").i32(1);
        }
    });
}

// The body: rings about the z axis from the tail at z 0 to the head at the swimmer's length; the
// quads of the lower third of every ring are drawn with the belly material.
void writeSwimmerBody(KymWriter& w) {
    std::vector<float> slots;
    for (int ring = 0; ring < swimmerRings; ++ring) {
        const float along = static_cast<float>(ring) / (swimmerRings - 1);
        const float radius = swimmerRadiusAt(along);
        for (int k = 0; k < swimmerRingVertices; ++k) {
            const float angle = 2 * pi * static_cast<float>(k) / swimmerRingVertices;
            const float nx = std::cos(angle);
            const float ny = std::sin(angle);
            slots.insert(slots.end(),
                         {radius * nx, bodyHeight * radius * ny, along * swimmerLength, nx, ny, 0});
        }
    }
    Triangles scales;
    Triangles belly;
    const auto at = [](int r, int v) {
        return static_cast<std::uint32_t>(r * swimmerRingVertices + v % swimmerRingVertices);
    };
    for (int ring = 0; ring + 1 < swimmerRings; ++ring) {
        for (int k = 0; k < swimmerRingVertices; ++k) {
            const bool below =
                k >= swimmerRingVertices * 7 / 12 && k < swimmerRingVertices * 11 / 12;
            Triangles& faces = below ? belly : scales;
            faces.push_back({at(ring, k), at(ring + 1, k + 1), at(ring + 1, k)});
            faces.push_back({at(ring, k), at(ring, k + 1), at(ring + 1, k + 1)});
        }
    }
    Triangles faces = scales;
    faces.insert(faces.end(), belly.begin(), belly.end());
    w.beginObject("mesh", "Body").word("layers").u32(swimmerBodyLayer);
    w.words("materials", {"scales", "belly"}).vertices(6, slots);
    w.faces({{static_cast<std::uint32_t>(scales.size()), 0, {}},
             {static_cast<std::uint32_t>(belly.size()), 1, {}}},
            faces);
    w.end();
}

// A bone's rest matrix (rotation columns, then the head relative to its parent) and its binding:
// the inverse of its rest placement in the model, whose rotation is the same as its own (the
// curve bones do not turn) and whose head lies at head.
KymBone restBone(const std::string& name, int index, const std::array<float, 9>& rotation,
                 const std::array<float, 3>& offset, const std::array<float, 3>& head) {
    KymBone made(name, index);
    const auto& r = rotation;
    made.matrix = std::array<float, 12>{r[0], r[1], r[2], r[3],      r[4],      r[5],
                                        r[6], r[7], r[8], offset[0], offset[1], offset[2]};
    // The transposed rotation, and minus the head turned by it.
    std::array<float, 12> binding{r[0], r[3], r[6], r[1], r[4], r[7], r[2], r[5], r[8], 0, 0, 0};
    for (int row = 0; row < 3; ++row)
        binding[9 + row] =
            -(binding[row] * head[0] + binding[3 + row] * head[1] + binding[6 + row] * head[2]);
    made.binding = binding;
    return made;
}

constexpr std::array<float, 9> unturned{1, 0, 0, 0, 1, 0, 0, 0, 1};
// A tendril points along its own y: a quarter turn about z lays it out to the left (-x) or to the
// right (+x) of the body.
constexpr std::array<float, 9> toTheLeft{0, 1, 0, -1, 0, 0, 0, 0, 1};
constexpr std::array<float, 9> toTheRight{0, -1, 0, 1, 0, 0, 0, 0, 1};

float curveBoneZ(int bone) {
    return firstCurveBone + curveBoneStep * static_cast<float>(bone);
}

int tendrilIndex(int bone, int side) {
    return swimmerCurveBones + 2 * bone + side;
}

// The chain of curve bones from the given one on, each with its two tendrils.
KymBone curveChain(int bone) {
    const float z = curveBoneZ(bone);
    KymBone made = restBone("curve." + std::to_string(bone), bone, unturned,
                            {0, 0, bone == 0 ? z : curveBoneStep}, {0, 0, z});
    const float flank = swimmerRadiusAt(z / swimmerLength);
    for (int side = 0; side < 2; ++side) {
        const float x = side == 0 ? -flank : flank;
        made.children.push_back(
            restBone("tendril." + std::to_string(bone) + (side == 0 ? ".left" : ".right"),
                     tendrilIndex(bone, side), side == 0 ? toTheLeft : toTheRight,
                     {x, -frondDrop, 0}, {x, -frondDrop, z}));
    }
    if (bone + 1 < swimmerCurveBones)
        made.children.push_back(curveChain(bone + 1));
    return made;
}

// The fronds: a flat ribbon out from either flank at every curve bone, narrowing to its tip, each
// on its tendril bone.
void writeFronds(KymWriter& w) {
    std::vector<float> slots;
    std::vector<std::uint8_t> bones;
    std::vector<float> weights;
    Triangles faces;
    for (int bone = 0; bone < swimmerCurveBones; ++bone) {
        const float z = curveBoneZ(bone);
        const float flank = swimmerRadiusAt(z / swimmerLength);
        for (int side = 0; side < 2; ++side) {
            const float outward = side == 0 ? -1.0f : 1.0f;
            const auto first = static_cast<std::uint32_t>(slots.size() / 6);
            for (int q = 0; q <= swimmerFrondQuads; ++q) {
                const float t = static_cast<float>(q) / swimmerFrondQuads;
                const float x = outward * (flank + t * frondLength);
                const float half = frondHalfWidth * (1 - 0.7f * t);
                for (float across : {-half, half}) {
                    slots.insert(slots.end(), {x, -frondDrop, z + across, 0, 1, 0});
                    bones.insert(bones.end(),
                                 {static_cast<std::uint8_t>(tendrilIndex(bone, side)), 0, 0, 0});
                    weights.insert(weights.end(), {1, 0, 0, 0});
                }
            }
            for (std::uint32_t q = 0; q < swimmerFrondQuads; ++q) {
                const std::uint32_t a = first + 2 * q;
                faces.push_back({a, a + 2, a + 3});
                faces.push_back({a, a + 3, a + 1});
            }
        }
    }
    w.beginObject("mesh", "Fronds").word("layers").u32(swimmerFrondLayer);
    w.words("materials", {"frond"}).bones({curveChain(0)});
    w.skinnedVertices(11, slots, bones, weights);
    w.faces({{static_cast<std::uint32_t>(faces.size()), 0, {}}}, faces).end();
}

// The closed path: points of weight 1 on a circle, pushed out so that the B-spline through them
// runs at the radius at their angles.
void writeSwimmerPath(KymWriter& w) {
    const float step = 2 * pi / swimmerPathPoints;
    const float outer = swimmerPathRadius * 3 / (2 + std::cos(step));
    w.beginObject("curve", "Path").word("points").u32(swimmerPathPoints);
    for (int i = 0; i < swimmerPathPoints; ++i) {
        const float angle = step * static_cast<float>(i);
        w.floats({outer * std::cos(angle), outer * std::sin(angle), 0, 1});
    }
    w.end();
}

} // namespace

std::string buildSwimmerModel(Kym::KymEncoding encoding) {
    KymWriter w(encoding);
    w.magic().beginScene("swimmer");
    writeSwimmerMaterials(w);
    writeSwimmerBody(w);
    writeFronds(w);
    writeSwimmerPath(w);
    w.end();
    return w.bytes();
}

} // namespace SampleProduction
