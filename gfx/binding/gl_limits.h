#pragma once
// The sizes of the arrays that hold per-unit, per-attribute and per-light state. The limits of the
// current OpenGL context (Ky::glLimits in gfx/binding/gl_context.h) are capped at them, so that
// loops over texture units, vertex attributes and lights, which run below the context's counts,
// stay inside the state cache's arrays.

// Per-unit arrays of the state cache have this many entries.
constexpr unsigned glMaxTextureUnits = 8;
// Per-attribute arrays (and the attribute mask) have this many entries.
constexpr unsigned glMaxVertexAttribs = 32;
// Per-light arrays have this many entries.
constexpr unsigned glMaxLights = 8;
