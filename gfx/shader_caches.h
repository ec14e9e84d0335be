#pragma once
// Start and stop of the shader and program caches, as steps of initGraphics and shutdownGraphics.

// Makes the caches, so that they outlive a static holder of the started graphics layer.
void initShaderCaches();

// Empties the program cache, then the cache of the non-vertex stages, then the vertex-shader
// cache (making any that does not exist yet). The objects that only a cache held are deleted, so
// this runs while the context is still current.
void clearShaderCaches();
