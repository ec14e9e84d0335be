#pragma once
// Start and stop of the shader and program caches, as steps of initGraphics and shutdownGraphics.

// Makes the caches (they would otherwise be made on first use), so that they are destroyed only
// after anything that started the graphics layer before using them.
void initShaderCaches();

// Empties the program cache, then the cache of the non-vertex stages, then the vertex-shader
// cache (making any that does not exist yet). The objects that only a cache held are deleted, so
// this runs while the context is still current.
void clearShaderCaches();

// Drops from the caches the programs and then the shaders that nothing but a cache holds (a
// version replaced by one built from a newer file), deleting their GL objects: run while the
// context is current, after their last user has gone.
void dropUnusedShaderCacheEntries();
