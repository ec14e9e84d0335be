/*
 * Walks two scenes in parallel and reports differences as test failures, with expectSameScene as
 * the entry that hands objects, meshes and materials down to the smaller helpers. Lists are
 * compared by position, so the same elements in another order count as different. List sizes are
 * asserted before elements are read, which keeps the indexing within both lists. A failed
 * assertion leaves just the helper it stands in, and the caller goes on with its remaining fields.
 * Pointers into a scene differ between two loads, so references are compared by presence or by
 * name.
 */
#pragma once
// Test support: field-by-field comparison of two loaded scenes (the text and binary twins of one
// writer-made file must load equal records).

#include "effect/kym/file/scene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace KyTest {

namespace KymRecords = Kyed::Effect::Kym;

// Compares the curves by their properties and then by the values they produce; where is the
// owner's name, added to each message.
inline void expectSameCurves(const KymRecords::IpoCurves& a, const KymRecords::IpoCurves& b,
                             const std::string& where) {
    ASSERT_EQ(a.size(), b.size()) << where;
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i]->channel(), b[i]->channel()) << where;
        EXPECT_EQ(a[i]->cyclic(), b[i]->cyclic()) << where;
        EXPECT_EQ(a[i]->keyCount(), b[i]->keyCount()) << where;
        EXPECT_EQ(a[i]->firstFrame(), b[i]->firstFrame()) << where;
        EXPECT_EQ(a[i]->lastFrame(), b[i]->lastFrame()) << where;
        // Samples from three frames before the first key to three after the last, so behaviour
        // outside the keys is covered too. A curve from frame 1 to 11 is evaluated from -2 to 14,
        // at 65 points. The step of 0.25 is exact in binary, so no rounding builds up along the
        // way. The values must be equal exactly, not merely close.
        for (double frame = a[i]->firstFrame() - 3.0; frame <= a[i]->lastFrame() + 3.0; frame += 0.25)
            EXPECT_EQ(a[i]->evaluate(nullptr, frame), b[i]->evaluate(nullptr, frame)) << where;
    }
}

// Covers the part shared by cameras, lamps, curves and meshes; their own fields are compared by
// the callers.
inline void expectSameObject(const KymRecords::Object& a, const KymRecords::Object& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.layers, b.layers) << a.name;
    EXPECT_EQ(a.location, b.location) << a.name;
    EXPECT_EQ(a.rotation, b.rotation) << a.name;
    EXPECT_EQ(a.size, b.size) << a.name;
    EXPECT_EQ(a.firstFrame, b.firstFrame) << a.name;
    EXPECT_EQ(a.lastFrame, b.lastFrame) << a.name;
    expectSameCurves(a.curves, b.curves, a.name);
}

// Compares one level of siblings in order and then descends into the children, so the shape of the
// tree is checked along with the bones. A differing number of siblings ends the comparison of that
// level and what lies below it, while other branches are still compared.
inline void expectSameBones(const std::vector<std::unique_ptr<KymRecords::Bone>>& a,
                            const std::vector<std::unique_ptr<KymRecords::Bone>>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        const KymRecords::Bone& x = *a[i];
        const KymRecords::Bone& y = *b[i];
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.index, y.index) << x.name;
        EXPECT_EQ(x.location, y.location) << x.name;
        EXPECT_EQ(x.size, y.size) << x.name;
        EXPECT_EQ(x.euler, y.euler) << x.name;
        EXPECT_EQ(x.rotation, y.rotation) << x.name;
        EXPECT_EQ(x.matrix, y.matrix) << x.name;
        EXPECT_EQ(x.binding, y.binding) << x.name;
        expectSameCurves(x.curves, y.curves, x.name);
        expectSameBones(x.children, y.children);
    }
}

inline std::string materialName(const KymRecords::Material* material) {
    return material == nullptr ? "(none)" : material->name();
}

inline void expectSameMesh(const KymRecords::Mesh& a, const KymRecords::Mesh& b) {
    expectSameObject(a, b);
    ASSERT_EQ(a.uvLayers.size(), b.uvLayers.size()) << a.name;
    for (std::size_t i = 0; i < a.uvLayers.size(); ++i) {
        EXPECT_EQ(a.uvLayers[i].kind, b.uvLayers[i].kind) << a.name;
        EXPECT_EQ(a.uvLayers[i].flags, b.uvLayers[i].flags) << a.name;
        // Each scene has its own lamp objects, so the addresses cannot match; what is compared is
        // whether the layer is tied to a lamp at all.
        EXPECT_EQ(a.uvLayers[i].lamp == nullptr, b.uvLayers[i].lamp == nullptr) << a.name;
    }
    ASSERT_EQ(a.textures().size(), b.textures().size()) << a.name;
    for (std::size_t i = 0; i < a.textures().size(); ++i) {
        EXPECT_EQ(a.textures()[i].path, b.textures()[i].path) << a.name;
        EXPECT_EQ(a.textures()[i].flags, b.textures()[i].flags) << a.name;
    }
    EXPECT_EQ(a.stride, b.stride) << a.name;
    // Has to hold before the byte comparison, which takes its length from a alone and would
    // otherwise read past the end of a shorter b.
    ASSERT_EQ(a.vertices.size(), b.vertices.size()) << a.name;
    // Compares bits instead of float values: 0.0 and -0.0 count as different, and equal NaN
    // patterns count as the same.
    EXPECT_EQ(std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(float)), 0)
        << a.name;
    EXPECT_EQ(a.faces, b.faces) << a.name;
    ASSERT_EQ(a.ranges.size(), b.ranges.size()) << a.name;
    for (std::size_t i = 0; i < a.ranges.size(); ++i) {
        // The materials belong to different scenes, so their names stand for them; the materials
        // themselves are compared in expectSameScene.
        EXPECT_EQ(materialName(a.ranges[i].material), materialName(b.ranges[i].material)) << a.name;
        EXPECT_EQ(a.ranges[i].textureSlots, b.ranges[i].textureSlots) << a.name;
        EXPECT_EQ(a.ranges[i].faceCount, b.ranges[i].faceCount) << a.name;
    }
    EXPECT_EQ(a.boneCount, b.boneCount) << a.name;
    expectSameBones(a.bones, b.bones);
    EXPECT_EQ(a.boundsMin, b.boundsMin) << a.name;
    EXPECT_EQ(a.boundsMax, b.boundsMax) << a.name;
}

// Compares channel by channel, so a failure names the channel that differs.
inline void expectSameRgba(const Kyen::Rgba& a, const Kyen::Rgba& b, const std::string& where) {
    EXPECT_EQ(a.r, b.r) << where;
    EXPECT_EQ(a.g, b.g) << where;
    EXPECT_EQ(a.b, b.b) << where;
    EXPECT_EQ(a.a, b.a) << where;
}

// Compares what was read from the file, including the names of shader and sphere map files, and
// leaves the linked program aside.
inline void expectSameMaterial(const KymRecords::Material& a, const KymRecords::Material& b) {
    EXPECT_EQ(a.name(), b.name());
    expectSameRgba(a.ambient(), b.ambient(), a.name());
    expectSameRgba(a.diffuse(), b.diffuse(), a.name());
    expectSameRgba(a.specular(), b.specular(), a.name());
    expectSameRgba(a.emission(), b.emission(), a.name());
    EXPECT_EQ(a.hardness(), b.hardness());
    EXPECT_EQ(a.shading(), b.shading());
    EXPECT_EQ(a.reflectivity(), b.reflectivity());
    EXPECT_EQ(a.refractivity(), b.refractivity());
    EXPECT_EQ(a.refractionRatio(), b.refractionRatio());
    EXPECT_EQ(a.alphaTest(), b.alphaTest());
    EXPECT_EQ(a.bumpScale(), b.bumpScale());
    EXPECT_EQ(a.flags(), b.flags());
    EXPECT_EQ(a.shaderFile(), b.shaderFile());
    EXPECT_EQ(a.vertexFile(), b.vertexFile());
    EXPECT_EQ(a.fragmentFile(), b.fragmentFile());
    EXPECT_EQ(a.sphereMapFile(), b.sphereMapFile());
}

// Takes the scene's own values first and then each list. A list of different length ends the whole
// comparison here, so later lists are not reported until that is put right.
inline void expectSameScene(const KymRecords::Scene& a, const KymRecords::Scene& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.animStart, b.animStart);
    EXPECT_EQ(a.animEnd, b.animEnd);
    EXPECT_EQ(a.fps, b.fps);
    ASSERT_EQ(a.markers.size(), b.markers.size());
    for (std::size_t i = 0; i < a.markers.size(); ++i) {
        EXPECT_EQ(a.markers[i].frame, b.markers[i].frame);
        EXPECT_EQ(a.markers[i].name, b.markers[i].name);
    }
    EXPECT_EQ(a.activeCamera == nullptr, b.activeCamera == nullptr);
    // The expectation above does not stop the function, so both pointers are tested again before
    // their names are read.
    if (a.activeCamera && b.activeCamera) {
        EXPECT_EQ(a.activeCamera->name, b.activeCamera->name);
    }
    ASSERT_EQ(a.materials().size(), b.materials().size());
    for (std::size_t i = 0; i < a.materials().size(); ++i)
        expectSameMaterial(*a.materials()[i], *b.materials()[i]);
    ASSERT_EQ(a.cameras.size(), b.cameras.size());
    for (std::size_t i = 0; i < a.cameras.size(); ++i) {
        // References to the camera type itself are needed, because expectSameObject sees just the
        // common base.
        const auto& x = *a.cameras[i];
        const auto& y = *b.cameras[i];
        expectSameObject(x, y);
        EXPECT_EQ(x.projection, y.projection);
        EXPECT_EQ(x.fovy, y.fovy);
        EXPECT_EQ(x.scale, y.scale);
        EXPECT_EQ(x.clipNear, y.clipNear);
        EXPECT_EQ(x.clipFar, y.clipFar);
        EXPECT_EQ(x.up, y.up);
        EXPECT_EQ(x.trackTarget == nullptr, y.trackTarget == nullptr);
        // As with the active camera, a target present in one scene alone has been reported by now
        // and must not be followed.
        if (x.trackTarget && y.trackTarget) {
            EXPECT_EQ(x.trackTarget->name, y.trackTarget->name);
        }
    }
    ASSERT_EQ(a.lamps.size(), b.lamps.size());
    for (std::size_t i = 0; i < a.lamps.size(); ++i) {
        const auto& x = *a.lamps[i];
        const auto& y = *b.lamps[i];
        expectSameObject(x, y);
        EXPECT_EQ(x.type, y.type);
        EXPECT_EQ(x.color, y.color);
        EXPECT_EQ(x.energy, y.energy);
        EXPECT_EQ(x.distance, y.distance);
        EXPECT_EQ(x.linear, y.linear);
        EXPECT_EQ(x.quadratic, y.quadratic);
        EXPECT_EQ(x.spotBlend, y.spotBlend);
        EXPECT_EQ(x.spotSize, y.spotSize);
    }
    ASSERT_EQ(a.curves.size(), b.curves.size());
    for (std::size_t i = 0; i < a.curves.size(); ++i) {
        // The points are compared in addition to the animation curves, which expectSameObject has
        // already sampled.
        expectSameObject(*a.curves[i], *b.curves[i]);
        EXPECT_EQ(a.curves[i]->points, b.curves[i]->points);
    }
    ASSERT_EQ(a.meshes.size(), b.meshes.size());
    for (std::size_t i = 0; i < a.meshes.size(); ++i)
        expectSameMesh(*a.meshes[i], *b.meshes[i]);
}

} // namespace KyTest
