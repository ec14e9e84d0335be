/*
 * Builds the complete set of HDR programs for one level count and shares it among its users. The
 * two tables pair program slots with patch files, and loadPatchedPrograms turns each row into a
 * program. buildHdrShaders loads the copy and plain exposure programs first, then the patched
 * exposures, and the combine family last, since that one needs the define text made from the level
 * count. A final pass registers uniform keys and sets sampler units, which needs all the programs
 * in place. acquireHdrShaders is the way in and holds one weak reference per level count.
 */
#include "effect/nodes/post/hdr_shaders.h"

#include "base/data_bank.h"
#include "effect/core/util/scoped_gl_state.h"
#include "effect/nodes/post/shared_record.h"
#include "gfx/binding/gl_api.h"
#include "gfx/shaders/program.h"
#include "gfx/shaders/shader_patch.h"

#include <initializer_list>
#include <utility>

namespace Kyed::Effect {

namespace {

// One row: the slot in HdrShaders::programs and the patches loaded for it, in list order. The slot
// must agree with expose() and combine(): threshold plus fade is variant 1 + 4 = 5, so its
// exposure program sits at 1 + 2 * 5 = 11 and the combine program with scale and fade at 2 + 2 * 5
// = 12.
struct PatchedProgram {
    std::size_t index;
    std::initializer_list<const char*> patches;
};

// The patched exposure programs in their loading order.
const PatchedProgram patchedExposures[] = {
    {9, {"hdr-fade.glsl"}},
    {3, {"hdr-expose-threshold.glsl"}},
    {5, {"hdr-expose-colormap.glsl"}},
    {11, {"hdr-expose-threshold.glsl", "hdr-fade.glsl"}},
    {13, {"hdr-expose-colormap.glsl", "hdr-fade.glsl"}},
    {7, {"hdr-expose-threshold.glsl", "hdr-expose-colormap.glsl"}},
    {15, {"hdr-expose-threshold.glsl", "hdr-expose-colormap.glsl", "hdr-fade.glsl"}},
};

// The patched combine programs in their loading order.
const PatchedProgram patchedCombines[] = {
    {4, {"hdr-combine-scale.glsl"}},
    {6, {"hdr-combine-colormap.glsl"}},
    {10, {"hdr-fade.glsl"}},
    {8, {"hdr-combine-colormap.glsl", "hdr-combine-scale.glsl", "hdr-combine-colormap-scale.glsl"}},
    {12, {"hdr-combine-scale.glsl", "hdr-fade.glsl"}},
    {14, {"hdr-combine-colormap.glsl", "hdr-fade.glsl"}},
    {16,
     {"hdr-combine-colormap.glsl", "hdr-combine-scale.glsl", "hdr-combine-colormap-scale.glsl",
      "hdr-fade.glsl"}},
};

// Must stay in the order of HdrUniform, because addHdrUniformSlots derives the key by counting:
// "scale" is entry 4 and so gets 188 + 4 = 192, which is hdrScale.
const char* const uniformNames[] = {"exposure", "threshold", "inv_1m_threshold", "interval",
                                    "scale",    "domain",    "source_opacity"};

// Each listed program of fileName with its patches, uncached, through bank.
void loadPatchedPrograms(HdrShaders& set, const char* fileName, const PatchedProgram* first,
                         const PatchedProgram* last, Ky::ShaderPatch& patch, DataBank& bank) {
    for (const PatchedProgram* entry = first; entry != last; ++entry) {
        // One patch object serves every row, so it is emptied first; otherwise the patches of
        // earlier rows would pile up in later programs.
        patch.clear();
        for (const char* patchFile : entry->patches)
            patch.load(patchFile, bank);
        set.programs[entry->index] = Ky::Program::loadPatched(fileName, patch, false, false, bank);
    }
}

// "glare[k]" on units 0, 1, ... while the program has them, then "base", then "colormap".
void assignSamplers(Ky::Program& program, unsigned levels) {
    std::int32_t unit = 0;
    for (unsigned k = 0; k < levels; ++k) {
        const std::string name = "glare[" + std::to_string(k) + "]";
        const std::int32_t location = program.uniformLocation(name.c_str(), false);
        // The first missing element ends the search, so the units stay consecutive. With three
        // glare samplers "base" lands on unit 3 and "colormap" on unit 4; a program without glare
        // samplers has "base" on unit 0.
        if (location < 0)
            break;
        glUniform1i(location, unit++);
    }
    const std::int32_t base = program.uniformLocation("base", false);
    if (base >= 0)
        glUniform1i(base, unit++);
    const std::int32_t colorMap = program.uniformLocation("colormap", false);
    if (colorMap >= 0)
        glUniform1i(colorMap, unit);
}

std::shared_ptr<HdrShaders> buildHdrShaders(unsigned levels) {
    auto set = std::make_shared<HdrShaders>();
    DataBank plainBank(nullptr, -1);
    Ky::ShaderPatch patch;
    set->programs[HdrShaders::copy] = Ky::Program::load("post-direct.mf", true, true, plainBank);
    set->programs[HdrShaders::expose(0)] =
        Ky::Program::load("hdr-expose.mf", true, true, plainBank);
    loadPatchedPrograms(*set, "hdr-expose.mf", std::begin(patchedExposures),
                        std::end(patchedExposures), patch, plainBank);
    const std::string defines = hdrDefineText(levels);
    // The text is declared before the bank that is given its characters, so it is destroyed after
    // it.
    DataBank definesBank(defines.c_str(), long(defines.size()));
    set->programs[HdrShaders::combine(0)] =
        Ky::Program::load("hdr-combine.mf", false, false, definesBank);
    loadPatchedPrograms(*set, "hdr-combine.mf", std::begin(patchedCombines),
                        std::end(patchedCombines), patch, definesBank);
    // Setting sampler uniforms makes each program current in turn; this scope brings back the one
    // that was current before.
    const Util::ScopedProgram saved(glStateCache.program);
    // Starts at 1 to pass over the copy program, which gets neither uniform keys nor sampler units
    // here.
    for (std::size_t i = 1; i < HdrShaders::count; ++i) {
        Ky::Program& program = *set->programs[i];
        addHdrUniformSlots(program);
        // glUniform1i writes to the current program, so this has to come before assignSamplers.
        glStateCache.useProgram(program.id());
        assignSamplers(program, levels);
    }
    return set;
}

} // namespace

// For three levels the text is "#define BLUR_LEVELS 3", then "#define BLURS BLUR(1) BLUR(2)", each
// ended by a newline. Level 0 is not in the list.
std::string hdrDefineText(unsigned levels) {
    std::string text = "#define BLUR_LEVELS " + std::to_string(levels) + "\n#define BLURS";
    for (unsigned i = 1; i < levels; ++i)
        text += " BLUR(" + std::to_string(i) + ")";
    return text + "\n";
}

void addHdrUniformSlots(Ky::Program& program) {
    std::int32_t key = hdrExposure;
    for (const char* name : uniformNames) {
        // The plain exposure program comes from a cache and can turn up again in the set of
        // another level count, so a key that already has a slot is left alone. The key advances
        // either way to stay in step with the names.
        if (program.uniformSlot(key) < 0)
            program.addUniformSlot(name, key);
        ++key;
    }
}

template <unsigned N> std::shared_ptr<HdrShaders> acquireHdrShaders() {
    // Each N has its own static. Being weak, it does not keep the programs alive: they go with the
    // last shared pointer held by a user.
    static std::weak_ptr<HdrShaders> shared;
    return sharedRecord(shared, [] { return buildHdrShaders(N); });
}

// The template body is visible only in this source file, so another level count needs its own line
// here or its users fail to link.
template std::shared_ptr<HdrShaders> acquireHdrShaders<3>();
template std::shared_ptr<HdrShaders> acquireHdrShaders<4>();
template std::shared_ptr<HdrShaders> acquireHdrShaders<5>();

} // namespace Kyed::Effect
