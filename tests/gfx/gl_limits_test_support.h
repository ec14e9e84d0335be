/*
 * Compares two limit records field by field with non-fatal expectations, so a single run reports
 * each listed field that differs instead of stopping at the first.
 */
#pragma once
// Comparing whole GL limit records in tests.

#include "gfx/binding/gl_context.h"
#include "gfx/binding/gl_limits.h"

#include <gtest/gtest.h>

namespace KyTest {

// A mismatch marks the current test as failed but still returns normally, and the failure points
// at a line in here, so a caller comparing several pairs needs a SCOPED_TRACE to tell them apart.
// A field added to the record goes unchecked until it gets its own line.
inline void expectSameLimits(const Ky::GlLimits& actual, const Ky::GlLimits& expected) {
    EXPECT_EQ(actual.textureUnitCount, expected.textureUnitCount);
    EXPECT_EQ(actual.vertexAttribCount, expected.vertexAttribCount);
    EXPECT_EQ(actual.lightCount, expected.lightCount);
    EXPECT_EQ(actual.stencilBits, expected.stencilBits);
    EXPECT_EQ(actual.sampleCount, expected.sampleCount);
    EXPECT_EQ(actual.maxVertexTextureImageUnits, expected.maxVertexTextureImageUnits);
    EXPECT_EQ(actual.maxVertexUniformComponents, expected.maxVertexUniformComponents);
    EXPECT_EQ(actual.maxFragmentUniformComponents, expected.maxFragmentUniformComponents);
    EXPECT_EQ(actual.maxVaryingFloats, expected.maxVaryingFloats);
    EXPECT_EQ(actual.maxColorAttachments, expected.maxColorAttachments);
    // Equality is exact here too, with no tolerance: 16 against 15.9 would fail.
    EXPECT_EQ(actual.maxAnisotropy, expected.maxAnisotropy);
    EXPECT_EQ(actual.maxProjectionStackDepth, expected.maxProjectionStackDepth);
    EXPECT_EQ(actual.maxModelviewStackDepth, expected.maxModelviewStackDepth);
    EXPECT_EQ(actual.maxTextureStackDepth, expected.maxTextureStackDepth);
    EXPECT_EQ(actual.maxTextureSize, expected.maxTextureSize);
    EXPECT_EQ(actual.maxCubeMapTextureSize, expected.maxCubeMapTextureSize);
    EXPECT_EQ(actual.maxRenderbufferSize, expected.maxRenderbufferSize);
    EXPECT_EQ(actual.maxTexture3dSize, expected.maxTexture3dSize);
}

} // namespace KyTest
