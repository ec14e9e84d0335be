#pragma once
// Writer-made scenes for the path-bending model nodes: a closed path curve round the z axis, a
// skinned chain of bones laid along model z, and a long box modelled along z.

#include "effect/kym/file/kym_writer.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace KyTest::KymVeld {

using Kyed::Effect::Kym::KymBone;
using Kyed::Effect::Kym::KymCurve;
using Kyed::Effect::Kym::KymWriter;

constexpr float pi = 3.14159265f;

// A material list of one material, "red", drawn from both sides.
inline void redMaterial(KymWriter& w) {
    w.materials(1, [](KymWriter& m, std::uint32_t) {
        m.word("red").word("dif").floats({1, 0, 0}).word("spec").floats({0, 0, 0});
        m.word("twosided").i32(1);
    });
}

// "Path": count points of weight 1 on a circle in the x-y plane about the origin, placed so that
// the B-spline passes through radius at the points' angles (a near circle for 16 points or more).
inline void circlePath(KymWriter& w, float radius, int count = 24) {
    const float step = 2 * pi / static_cast<float>(count);
    const float outer = radius * 3 / (2 + std::cos(step));
    std::vector<float> points;
    for (int i = 0; i < count; ++i) {
        const float a = step * static_cast<float>(i);
        points.insert(points.end(), {outer * std::cos(a), outer * std::sin(a), 0, 1});
    }
    w.beginObject("curve", "Path").word("points").u32(std::uint32_t(count));
    w.floats(points.data(), points.size()).end();
}

// A bone of the given slot, its head at (0, 0, dz) from its parent's.
inline KymBone bone(const std::string& name, std::int32_t index, float dz,
                    std::vector<KymBone> children = {}) {
    KymBone made(name, index);
    made.matrix = std::array<float, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, dz};
    made.children = std::move(children);
    return made;
}

// A skinned mesh named name with the given root bones and slots 0 .. slots - 1: one triangle a
// slot, each vertex on its slot's bone.
inline void skinnedMesh(KymWriter& w, const std::string& name, const std::vector<KymBone>& roots,
                        int slots) {
    std::vector<float> vertices;
    std::vector<std::uint8_t> bytes;
    std::vector<float> weights;
    std::vector<std::array<std::uint32_t, 3>> faces;
    for (int s = 0; s < slots; ++s) {
        for (int v = 0; v < 3; ++v) {
            vertices.insert(vertices.end(), {0.1f * float(v), 0.1f * float(v == 2), float(s), 0, 0, 1});
            bytes.insert(bytes.end(), {std::uint8_t(s), 0, 0, 0});
            weights.insert(weights.end(), {1, 0, 0, 0});
        }
        const auto first = std::uint32_t(3 * s);
        faces.push_back({first, first + 1, first + 2});
    }
    w.beginObject("mesh", name).words("materials", {"red"}).bones(roots);
    w.skinnedVertices(11, vertices, bytes, weights);
    w.faces({{std::uint32_t(slots), 0, {}}}, faces).end();
}

// "Box": a box of half width halfWidth across x and y from z = 0 to z = length, cut into slices
// along z so that it can bend; normals point away from the z axis.
inline void longBox(KymWriter& w, float length, float halfWidth, int slices) {
    std::vector<float> vertices;
    std::vector<std::array<std::uint32_t, 3>> faces;
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int s = 0; s <= slices; ++s) {
        const float z = length * float(s) / float(slices);
        for (const auto& c : corners)
            vertices.insert(vertices.end(), {halfWidth * c[0], halfWidth * c[1], z,
                                             c[0] * 0.7071f, c[1] * 0.7071f, 0});
    }
    for (int s = 0; s < slices; ++s) {
        for (std::uint32_t side = 0; side < 4; ++side) {
            const std::uint32_t a = 4 * std::uint32_t(s) + side;
            const std::uint32_t b = 4 * std::uint32_t(s) + (side + 1) % 4;
            faces.push_back({a, b, b + 4});
            faces.push_back({a, b + 4, a + 4});
        }
    }
    w.beginObject("mesh", "Box").words("materials", {"red"}).vertices(6, vertices);
    w.faces({{std::uint32_t(faces.size()), 0, {}}}, faces).end();
}

} // namespace KyTest::KymVeld
