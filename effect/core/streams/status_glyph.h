#pragma once
// The status glyph that shader and program nodes draw as their preview: a green check mark for
// a node that has its shader or program, a red cross for one that has not. The glyph fills the
// height of the viewport, centred; depth test, face culling and the current colour are restored,
// the projection is left as set.

namespace Kyed::Effect {

void drawStatusGlyph(bool ok);

} // namespace Kyed::Effect
