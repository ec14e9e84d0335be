// The fixed-function lights of the GL state cache. Positions and spot directions are held in eye
// coordinates, as GL reports them, and passed to GL under an identity modelview matrix.

#include "gfx/state/gl_state_cache.h"

#include "gfx/binding/gl_context.h"
#include "gfx/state/gl_state_cache_detail.h"

#include <algorithm>

using namespace GlStateCacheDetail;

namespace {

// Keeps a copy of the fixed-function light parameters in lights and calls GL when a setter's value
// differs from that copy. The setters update the copy first and then pass it on; setLight runs a
// whole Light through them, so unchanged fields cost no GL call. readLights fills the copy from
// GL, while applyLight pushes it back without comparing. The setters and applyLight use the light
// number directly as an index, so it must be valid for lights.
GLenum lightEnum(unsigned light) {
    return GLenum(GL_LIGHT0 + light);
}

} // namespace

void GlStateCache::setLightEnabled(unsigned light, bool on) {
    // The stored flag is reduced to a bool before comparing, so any nonzero value counts as on; a
    // change stores exactly 1 or 0.
    if ((lights[light].enabled != 0) != on) {
        lights[light].enabled = on ? 1 : 0;
        setGlEnabled(lightEnum(light), on);
    }
}

void GlStateCache::setLightPosition(unsigned light, const float position[4]) {
    // Comparing before the scope opens spares unchanged positions the matrix push and pop. A NaN
    // component never compares equal, so such a position is sent on every call.
    if (differs(lights[light].position, position)) {
        copyArray(lights[light].position, position);
        // GL multiplies a position by the modelview matrix current at the glLightfv call, so the
        // identity must be loaded before it.
        const IdentityModelviewScope identity(*this);
        glLightfv(lightEnum(light), GL_POSITION, lights[light].position);
    }
}

void GlStateCache::setLightSpotDirection(unsigned light, const float direction[3]) {
    if (differs(lights[light].spotDirection, direction)) {
        copyArray(lights[light].spotDirection, direction);
        // Spot directions are transformed by the modelview matrix as well, unlike the spot
        // exponent and cutoff, whose setters need no scope.
        const IdentityModelviewScope identity(*this);
        glLightfv(lightEnum(light), GL_SPOT_DIRECTION, lights[light].spotDirection);
    }
}

// Generates the colour setters from the item list. GL does not transform colours, so the current
// matrix can stay as it is.
#define KY_GL_LIGHT_COLOR(Name, field, parameter)                                                  \
    void GlStateCache::setLight##Name(unsigned light, const float rgba[4]) {                       \
        if (differs(lights[light].field, rgba)) {                                                  \
            copyArray(lights[light].field, rgba);                                                  \
            glLightfv(lightEnum(light), parameter, lights[light].field);                           \
        }                                                                                          \
    }
#define KY_GL_LIGHT_SCALAR(Name, field, parameter)                                                 \
    void GlStateCache::setLight##Name(unsigned light, float value) {                               \
        if (lights[light].field != value) {                                                        \
            lights[light].field = value;                                                           \
            glLightf(lightEnum(light), parameter, value);                                          \
        }                                                                                          \
    }
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_LIGHT_COLOR
#undef KY_GL_LIGHT_SCALAR

// Each part is compared on its own: if only the diffuse colour differs, a single glLightfv call
// results and the matrix is not touched.
void GlStateCache::setLight(unsigned light, const Light& value) {
    setLightEnabled(light, value.enabled != 0);
    setLightPosition(light, value.position);
    setLightAmbient(light, value.ambient);
    setLightDiffuse(light, value.diffuse);
    setLightSpecular(light, value.specular);
    setLightSpotDirection(light, value.spotDirection);
    setLightSpotExponent(light, value.spotExponent);
    setLightSpotCutoff(light, value.spotCutoff);
    setLightConstantAttenuation(light, value.constantAttenuation);
    setLightLinearAttenuation(light, value.linearAttenuation);
    setLightQuadraticAttenuation(light, value.quadraticAttenuation);
}

int GlStateCache::lightKind(const Light& light) {
    // A w of 0 makes a GL light directional, and the cutoff is then ignored here. Otherwise 180 is
    // GL's cutoff for light spread in all directions: w = 1 with cutoff 180 gives 1, w = 1 with
    // cutoff 45 gives 2.
    if (light.position[3] == 0)
        return 0;
    return light.spotCutoff >= 180 ? 1 : 2;
}

unsigned GlStateCache::enabledLightCount() const {
    unsigned count = 0;
    // Counts the unbroken run of enabled lights from light 0, not the total: with lights 0, 1 and
    // 3 on and 2 off the result is 2.
    while (count < lightCount() && lights[count].enabled)
        ++count;
    return count;
}

void GlStateCache::readLights() {
    for (unsigned light = 0; light < lightCount(); ++light) {
        Light& cached = lights[light];
        const GLenum glLight = lightEnum(light);
        cached.enabled = queryEnabled(glLight) ? 1 : 0;
        // GL returns the position already in eye coordinates, so no matrix scope is needed for
        // reading.
        glGetLightfv(glLight, GL_POSITION, cached.position);
        glGetLightfv(glLight, GL_AMBIENT, cached.ambient);
        glGetLightfv(glLight, GL_DIFFUSE, cached.diffuse);
        glGetLightfv(glLight, GL_SPECULAR, cached.specular);
        glGetLightfv(glLight, GL_SPOT_DIRECTION, cached.spotDirection);
#define KY_GL_LIGHT_SCALAR(Name, field, parameter) glGetLightfv(glLight, parameter, &cached.field);
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_LIGHT_SCALAR
    }
}

void GlStateCache::applyLight(unsigned light) {
    const Light& cached = lights[light];
    const GLenum glLight = lightEnum(light);
    setGlEnabled(glLight, cached.enabled != 0);
    {
        // One scope serves both transformed parameters, and the block ends it before the
        // untransformed ones are sent.
        const IdentityModelviewScope identity(*this);
        glLightfv(glLight, GL_POSITION, cached.position);
        glLightfv(glLight, GL_SPOT_DIRECTION, cached.spotDirection);
    }
    glLightfv(glLight, GL_AMBIENT, cached.ambient);
    glLightfv(glLight, GL_DIFFUSE, cached.diffuse);
    glLightfv(glLight, GL_SPECULAR, cached.specular);
#define KY_GL_LIGHT_SCALAR(Name, field, parameter) glLightf(glLight, parameter, cached.field);
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_LIGHT_SCALAR
}

void GlStateCache::applyLights() {
    for (unsigned light = 0; light < lightCount(); ++light)
        applyLight(light);
}
