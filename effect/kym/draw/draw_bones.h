#pragma once
// The skeleton of a posed mesh instance drawn as one axis cross per bone with a skinning slot: x
// from dark to full red, y from dark to full green, z from full to dark blue, each unit long, at
// the bone's posed frame (skin matrix x inverse binding), with the data bank's "kym/bones.kyf".

namespace Kyed::Effect::Kym {

class MeshInstance;

// Draws as GL_LINES from client arrays with no array buffer bound; the program, the array buffer
// binding and the two attribute arrays' enable flags are as before afterwards (also when an
// exception passes). Nothing for an instance without bones or before its first pose evaluation.
// Errors of loading the program pass on.
void drawBones(const MeshInstance& instance, const float modelViewProjection[16]);

} // namespace Kyed::Effect::Kym
