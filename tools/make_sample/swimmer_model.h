#pragma once
// The sample production's second model: a generated swimmer for the path-bending model nodes, an
// eel of rings modelled along z (the distance along the path, as the warp takes it) with fronds on
// its flanks, and a closed path for it to swim round. The eel's body ("Body", layer 1) is a plain
// mesh for "kym.veld.warp"; its fronds ("Fronds", layer 2) are a skinned mesh on a chain of
// "curve.*" bones along z, each carrying a "tendril.*" bone on either side, for "kym.veld.bones".
// Written by make-sample-production into the sample archive; the swim scene draws it
// (swim_scene.cpp).

#include "effect/kym/file/kym_writer.h"

#include <string>

namespace SampleProduction {

// The model's name in the archive, relative to the project's directory.
constexpr const char* swimmerModelFile = "models/swimmer.kym";

// Shape of the swimmer.
constexpr int swimmerRings = 30;
constexpr int swimmerRingVertices = 12;
constexpr float swimmerLength = 5;
// Curve bones along the body, each with two tendrils; tendrils are cut into this many quads.
constexpr int swimmerCurveBones = 4;
constexpr int swimmerFrondQuads = 4;
// The path: points on a circle about the origin in the x-y plane, the B-spline passing through
// the radius at their angles.
constexpr int swimmerPathPoints = 16;
constexpr float swimmerPathRadius = 4;

// The mesh layers of the body and of the fronds.
constexpr std::uint32_t swimmerBodyLayer = 1;
constexpr std::uint32_t swimmerFrondLayer = 2;

// The whole .kym file in the encoding.
std::string buildSwimmerModel(Kyed::Effect::Kym::KymEncoding encoding);

} // namespace SampleProduction
