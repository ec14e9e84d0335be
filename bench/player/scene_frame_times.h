#pragma once
// Frame times of a production scene by scene, as a player shows them at 1280 x 720: each block
// of the project's "scenes" channel (or, without one, the whole production as one scene) drawn
// through Player::render into a frame buffer of that size, a frame every 48 ms of its span, each
// frame timed to its glFinish in wall time and in the process's CPU time (which counts the
// threads on which llvmpipe draws). The goal (bench/goals/goals.cpp): the worst scene's median
// frame within 33 ms, 30 frames a second. KY_BENCH_SCENES in the environment, scene names
// separated by commas, measures only those scenes (to try one scene's changes quickly); unset or
// empty, every scene.

#include "bench/player/bench_gl_window.h"
#include "effect/core/blocks/time_block.h"
#include "gfx/state/gl_state_cache.h"
#include "player/player.h"
#include "player/project/effect_group.h"
#include "player/project/main_channel.h"
#include "player/project/main_time_block.h"
#include "player/project/project.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

namespace SceneFrameTimes {

constexpr std::int32_t width = 1280;
constexpr std::int32_t height = 720;
constexpr std::uint64_t stepMs = 48;

struct Scene {
    std::string name;
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    double medianMs = 0;
    double worstMs = 0;
    double cpuMedianMs = 0;
    double cpuWorstMs = 0;
};

inline double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

inline double medianOf(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Whether KY_BENCH_SCENES names the scene, or is unset or empty.
inline bool chosen(const std::string& scene) {
    const char* names = std::getenv("KY_BENCH_SCENES");
    if (names == nullptr || *names == '\0')
        return true;
    return (std::string(",") + names + ",").find("," + scene + ",") != std::string::npos;
}

inline std::vector<Scene> scenesOf(const Kyed::Project& project) {
    std::vector<Scene> scenes;
    bool haveScenes = false;
    for (const auto& channel : project.channels()) {
        if (std::string(channel->name()) != "scenes")
            continue;
        haveScenes = true;
        for (const auto& block : channel->blocks()) {
            Scene scene;
            const auto* placed = dynamic_cast<const Kyed::MainTimeBlock*>(block.get());
            scene.name = placed != nullptr && placed->effect() != nullptr
                             ? placed->effect()->name()
                             : "at " + std::to_string(block->start()) + " ms";
            scene.start = block->start();
            scene.length = block->length();
            if (chosen(scene.name))
                scenes.push_back(scene);
        }
    }
    if (!haveScenes && chosen("whole production"))
        scenes.push_back({"whole production", 0, project.lengthMs() - 1});
    return scenes;
}

// Measures every scene; the player draws into the window's size again afterwards.
inline std::vector<Scene> measure(Player& player, std::int32_t windowWidth,
                                  std::int32_t windowHeight) {
    std::vector<Scene> scenes = scenesOf(player.project());
    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.minFilter = GL_LINEAR;
    const auto colour = Ky::Texture::create2d(GL_RGBA8, width, height, params, false);
    const auto frameBuffer = benchTarget(colour);
    const std::uint32_t savedFramebuffer = glStateCache.drawFramebuffer;
    const GlStateCache::Box savedViewport = glStateCache.viewport;
    glStateCache.bindFramebuffer(frameBuffer->id());
    glStateCache.setViewport(0, 0, width, height);
    player.setRenderSize(width, height);
    const std::uint64_t last = player.project().lengthMs() - 1;
    for (Scene& scene : scenes) {
        std::vector<double> wall;
        std::vector<double> cpu;
        for (std::uint64_t t = scene.start; t < scene.start + scene.length && t < last;
             t += stepMs) {
            player.seek(t);
            const auto wallStart = std::chrono::steady_clock::now();
            const double cpuStart = processCpuMs();
            player.render();
            glFinish();
            cpu.push_back(processCpuMs() - cpuStart);
            wall.push_back(std::chrono::duration<double, std::milli>(
                               std::chrono::steady_clock::now() - wallStart)
                               .count());
        }
        scene.medianMs = medianOf(wall);
        scene.cpuMedianMs = medianOf(cpu);
        scene.worstMs = wall.empty() ? 0 : *std::max_element(wall.begin(), wall.end());
        scene.cpuWorstMs = cpu.empty() ? 0 : *std::max_element(cpu.begin(), cpu.end());
    }
    player.setRenderSize(windowWidth, windowHeight);
    glStateCache.bindFramebuffer(savedFramebuffer);
    glStateCache.setViewport(savedViewport);
    return scenes;
}

inline void print(const std::vector<Scene>& scenes, std::ostream& out) {
    char line[160];
    std::snprintf(line, sizeof line, "\n%-24s %14s %14s %14s %14s\n", "scene at 1280x720",
                  "median ms", "worst ms", "CPU median ms", "CPU worst ms");
    out << line;
    for (const Scene& scene : scenes) {
        std::snprintf(line, sizeof line, "%-24s %14.2f %14.2f %14.2f %14.2f\n",
                      scene.name.c_str(), scene.medianMs, scene.worstMs, scene.cpuMedianMs,
                      scene.cpuWorstMs);
        out << line;
    }
}

} // namespace SceneFrameTimes
