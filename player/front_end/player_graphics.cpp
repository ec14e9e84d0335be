#include "player/front_end/player_graphics.h"

#include "base/timer.h"
#include "effect/shader/shader_bank.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/startup/graphics.h"
#include "gfx/state/gl_state_cache.h"

#include <algorithm>
#include <cstdint>

void initPlayer() {
    Timer::init();
    // initGraphics undoes its own finished steps before the exception leaves it, so nothing of
    // the layer is left running here.
    initGraphics();
    Kyed::Effect::ShaderBank::init();
    if (hasSrgbFramebuffer())
        glStateCache.setFramebufferSrgbEnabled(true);
    clearColorBuffers();
}

void shutdownPlayer() {
    // The bank's cached programs and stages go first, while the layer and the context still work.
    Kyed::Effect::ShaderBank::shutdown();
    shutdownGraphics();
    Timer::shutdown();
}

void resizeViewport(int width, int height) {
    glStateCache.setViewport(0, 0, width, height);
    clearColorBuffers();
}

void clearColorBuffers() {
    float oldClearColor[4];
    std::copy(std::begin(glStateCache.clearColor), std::end(glStateCache.clearColor),
              oldClearColor);
    const std::uint32_t oldDrawBuffer = glStateCache.drawBuffer;
    glStateCache.setDrawBuffer(GL_FRONT_AND_BACK);
    glStateCache.setClearColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glStateCache.setClearColor(oldClearColor);
    glStateCache.setDrawBuffer(oldDrawBuffer);
}
