#pragma once
// The graphics side of the player's life, around the OpenGL context: the timer and the graphics
// layer are started once the context is current and stopped before it is destroyed.

// Starts the timer, the graphics layer and the shader bank, turns the sRGB frame buffer on when it
// is usable and clears both colour buffers to opaque black. A failure of the graphics layer leaves
// nothing of it running and passes on.
void initPlayer();

// Stops what initPlayer started, in reverse order.
void shutdownPlayer();

// Clears the front and the back colour buffer to opaque black and puts the clear colour and the
// draw buffer back as they were.
void clearColorBuffers();

// A window's new client size: a viewport over all of it, and both colour buffers cleared.
void resizeViewport(int width, int height);
