#pragma once
// Starting and stopping the graphics layer around the lifetime of the front end's OpenGL context.

// Starts the layer once the context is current, before any other GL work: the process-wide timer,
// the entry points, the context's limits and state. When a step throws, the steps already done are
// undone in reverse order and the exception passes on unchanged.
void initGraphics();

// Stops the layer, in reverse order of the start, before the context is destroyed.
void shutdownGraphics();
