#include "gfx/startup/graphics.h"

#include "base/timer.h"
#include "gfx/binding/gl_context.h"
#include "gfx/binding/gl_entry_points.h"
#include "gfx/pictures/image_queue.h"
#include "gfx/shaders/shader_caches.h"

namespace {

// One step of the start: `start` runs in order, `stop` undoes it. The start runs the steps in
// this order and unwinds the done ones in reverse when a later one throws; shutdownGraphics runs
// the stops in reverse order. Later steps of the layer join the end of the table.
struct GraphicsStep {
    void (*start)();
    void (*stop)();
};

const GraphicsStep graphicsSteps[] = {
    {Timer::init, Timer::shutdown},
    {loadGlEntryPoints, unloadGlEntryPoints},
    {initGlContext, shutdownGlContext},
    {initShaderCaches, clearShaderCaches},
    // The image queue's workers start last; its stop also releases the buffer objects and textures
    // of tickets never taken, while the context still exists.
    {startImageQueue, stopImageQueue},
};

constexpr int graphicsStepCount = static_cast<int>(sizeof graphicsSteps / sizeof graphicsSteps[0]);

void stopSteps(int doneCount) {
    for (int i = doneCount - 1; i >= 0; --i)
        graphicsSteps[i].stop();
}

} // namespace

void initGraphics() {
    int done = 0;
    try {
        for (; done < graphicsStepCount; ++done)
            graphicsSteps[done].start();
    } catch (...) {
        stopSteps(done);
        throw;
    }
}

void shutdownGraphics() {
    stopSteps(graphicsStepCount);
}
