#pragma once
// Shared by the source files of the GL state cache only: the GL values of the cached items,
// indexed like the cache's enumerations, and small query helpers.

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_context.h"
#include "gfx/binding/gl_features.h"
#include "gfx/state/gl_state_cache.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace GlStateCacheDetail {

inline constexpr GLenum capabilityEnums[] = {
#define KY_GL_CAPABILITY(Name, capability) capability,
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_CAPABILITY
};

inline constexpr GLenum unitCapabilityEnums[] = {
#define KY_GL_UNIT_CAPABILITY(Name, capability) capability,
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_UNIT_CAPABILITY
};

inline constexpr GLenum textureTargetEnums[] = {
#define KY_GL_TEXTURE_TARGET(Name, target, query) target,
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_TEXTURE_TARGET
};

inline constexpr GLenum textureBindingQueries[] = {
#define KY_GL_TEXTURE_TARGET(Name, target, query) query,
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_TEXTURE_TARGET
};

inline constexpr GLenum bufferTargetEnums[] = {
#define KY_GL_BUFFER_TARGET(Name, target, query) target,
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_BUFFER_TARGET
};

inline constexpr GLenum bufferBindingQueries[] = {
#define KY_GL_BUFFER_TARGET(Name, target, query) query,
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_BUFFER_TARGET
};

inline constexpr GLenum clientArrayEnums[] = {
#define KY_GL_CLIENT_ARRAY(Name, array) array,
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_CLIENT_ARRAY
};

static_assert(std::size(capabilityEnums) == GlStateCache::capabilityCount);
static_assert(GlStateCache::capabilityCount <= 32);
static_assert(std::size(unitCapabilityEnums) == unsigned(GlStateCache::UnitFlag::CapabilityCount));
static_assert(unsigned(GlStateCache::UnitFlag::TexCoordArray) < 16);
static_assert(std::size(textureTargetEnums) == GlStateCache::textureTargetCount);
static_assert(std::size(bufferTargetEnums) == GlStateCache::bufferTargetCount);
static_assert(std::size(clientArrayEnums) == unsigned(GlStateCache::ClientArray::Count));
static_assert(unsigned(GlStateCache::ClientArray::Count) <= 8);

// Whether the unit forms take the indexed calls of GL_EXT_direct_state_access.
inline bool hasDirectStateAccess() {
    return glExtensionTable()[Ky::GlExtension::ExtDirectStateAccess];
}

inline bool hasShaders() {
    return glVersion().atLeast(2, 0);
}

// The index of a cached texture target, or false for any other target.
inline bool findTextureTarget(GLenum target, GlStateCache::TextureTarget& found) {
    for (unsigned i = 0; i < std::size(textureTargetEnums); ++i) {
        if (textureTargetEnums[i] == target) {
            found = GlStateCache::TextureTarget(i);
            return true;
        }
    }
    return false;
}

// The index of a cached buffer target, or false for any other target.
inline bool findBufferTarget(GLenum target, GlStateCache::BufferTarget& found) {
    for (unsigned i = 0; i < std::size(bufferTargetEnums); ++i) {
        if (bufferTargetEnums[i] == target) {
            found = GlStateCache::BufferTarget(i);
            return true;
        }
    }
    return false;
}

inline GLint queryInteger(GLenum query, GLint fallback = 0) {
    GLint value = fallback;
    glGetIntegerv(query, &value);
    return value;
}

inline GLfloat queryFloat(GLenum query, GLfloat fallback = 0) {
    GLfloat value = fallback;
    glGetFloatv(query, &value);
    return value;
}

inline bool queryEnabled(GLenum capability) {
    return glIsEnabled(capability) == GL_TRUE;
}

inline void setGlEnabled(GLenum capability, bool on) {
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

inline void setGlClientStateEnabled(GLenum array, bool on) {
    if (on)
        glEnableClientState(array);
    else
        glDisableClientState(array);
}

// Ordered comparison of float arrays: a NaN always counts as a difference.
template <std::size_t N> bool differs(const float (&cached)[N], const float* value) {
    for (std::size_t i = 0; i < N; ++i) {
        if (cached[i] != value[i])
            return true;
    }
    return false;
}

template <std::size_t N> void copyArray(float (&cached)[N], const float* value) {
    for (std::size_t i = 0; i < N; ++i)
        cached[i] = value[i];
}

// Makes GL_MODELVIEW current through the cache and loads the identity for the scope, so that
// light positions and directions given in eye coordinates reach GL unchanged; pops the matrix
// and brings the previous matrix mode back on leaving, also when a call throws.
class IdentityModelviewScope {
public:
    explicit IdentityModelviewScope(GlStateCache& cache)
        : cache_(cache), previousMode_(cache.matrixMode) {
        cache_.setMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
    }
    ~IdentityModelviewScope() {
        glPopMatrix();
        cache_.setMatrixMode(previousMode_);
    }
    IdentityModelviewScope(const IdentityModelviewScope&) = delete;
    IdentityModelviewScope& operator=(const IdentityModelviewScope&) = delete;

private:
    GlStateCache& cache_;
    std::uint32_t previousMode_;
};

// The texture units and lights the cache tracks: the driver's, up to the cache's room.
inline unsigned unitCount() {
    return std::min(Ky::glLimits().textureUnitCount, GlStateCache::textureUnitCapacity);
}
inline unsigned lightCount() {
    return std::min(Ky::glLimits().lightCount, GlStateCache::lightCapacity);
}

} // namespace GlStateCacheDetail
