/*
 * Loads the shader sets of the colour-map nodes and supplies the steps their passes share. A set
 * is built by loading the programs first and then preparing each one, which fixes its sampler
 * units and stores its uniform locations, so that a draw need not look them up again. The drawing
 * half works through the GL state cache: a scope object saves the state and binds the image, then
 * the caller selects a program, binds maps and draws a full-screen quad.
 */
#include "effect/nodes/post/color_map_shaders.h"

#include "base/data_bank.h"
#include "effect/core/streams/texture_source.h"
#include "effect/core/util/full_screen_quad.h"
#include "effect/core/util/scoped_gl_state.h"
#include "effect/nodes/post/post_blend_mode.h"
#include "effect/nodes/post/shared_record.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture.h"
#include "gfx/shaders/program.h"
#include "gfx/shaders/shader_patch.h"
#include "gfx/state/gl_state_cache.h"

namespace Kyed::Effect {

namespace {

struct SamplerUnit {
    const char* name;
    std::int32_t unit;
};

const SamplerUnit samplerUnits[] = {
    {"texture", 0}, {"colormap", 1}, {"colormaps[0]", 1}, {"colormaps[1]", 2}, {"colormaps[2]", 3}};

// Samplers set and value uniforms looked up; "opacity" after the file's list when patched.
ColorMapProgram prepare(std::shared_ptr<Ky::Program> program, const ColorMapFile* file,
                        bool patched) {
    ColorMapProgram prepared;
    glStateCache.useProgram(program->id());
    // Runs with the program in use, because glUniform1i writes to the current program. A sampler
    // name the program lacks gives a negative location and is skipped, so one table serves every
    // file.
    for (const SamplerUnit& sampler : samplerUnits) {
        const std::int32_t location = program->uniformLocation(sampler.name, false);
        if (location >= 0)
            glUniform1i(location, sampler.unit);
    }
    // Declared outside the loop because its end value is the slot for "opacity": with three listed
    // names it lands at index 3. Four names at most leave index 4 free for it.
    std::size_t i = 0;
    for (; file != nullptr && i < file->uniforms.size() && file->uniforms[i] != nullptr; ++i)
        prepared.uniforms[i] = program->uniformLocation(file->uniforms[i], false);
    if (patched)
        prepared.uniforms[i] = program->uniformLocation("opacity", false);
    prepared.program = std::move(program);
    return prepared;
}

std::shared_ptr<ColorMapShaders> buildColorMapShaders(const ColorMapFile* files,
                                                      std::size_t count) {
    DataBank bank(nullptr, -1);
    std::vector<std::shared_ptr<Ky::Program>> plain;
    std::shared_ptr<Ky::Program> direct = Ky::Program::load("post-direct.mf", true, true, bank);
    for (std::size_t k = 0; k < count; ++k)
        plain.push_back(Ky::Program::load(files[k].file, true, true, bank));
    Ky::ShaderPatch patch;
    patch.load("colormap-partial.glsl", bank);
    std::vector<std::shared_ptr<Ky::Program>> patched;
    for (std::size_t k = 0; k < count; ++k)
        patched.push_back(Ky::Program::loadPatched(files[k].file, patch, false, false, bank));

    auto set = std::make_shared<ColorMapShaders>();
    // Each prepare call leaves its program in use; this puts the caller's program back on return.
    const Util::ScopedProgram saved(glStateCache.program);
    set->programs.push_back(prepare(std::move(direct), nullptr, false));
    for (std::size_t k = 0; k < count; ++k) {
        // Patched before plain is the order that mapping() indexes by: file 1 has its patched
        // program at 3 and its plain one at 4.
        set->programs.push_back(prepare(std::move(patched[k]), &files[k], true));
        set->programs.push_back(prepare(std::move(plain[k]), &files[k], false));
    }
    return set;
}

} // namespace

std::shared_ptr<ColorMapShaders> acquireColorMapShaders(std::weak_ptr<ColorMapShaders>& slot,
                                                        const ColorMapFile* files,
                                                        std::size_t count) {
    return sharedRecord(slot, [&] { return buildColorMapShaders(files, count); });
}

std::array<float, 2> colorMapDomain(const Ky::Texture* map) {
    if (map == nullptr || map->id() == 0)
        return {1.0f, 0.0f};
    return colorMapDomainOfWidth(map->width());
}

std::array<float, 2> colorMapDomainOfWidth(std::int32_t width) {
    // For 256 texels the offset is 0.5 / 256 and the scale 255 / 256, so 1 lands on 255.5 / 256,
    // the last texel's centre. One texel gives scale 0 and offset 0.5. The width must not be 0, as
    // it divides.
    const float offset = 0.5f / float(width);
    return {1.0f - 2.0f * offset, offset};
}

void drawDirectColorMapPass(Texture2dSource& source, const ColorMapShaders& shaders,
                            std::int32_t blendMode) {
    if (source.hasFrameBuffer()) {
        source.renderContent();
        return;
    }
    const std::shared_ptr<Ky::Texture> image = source.texture();
    const MappedPassScope scope(image.get());
    glStateCache.useProgram(shaders.direct().program->id());
    if (blendMode >= 0)
        applyPostBlendMode(blendMode);
    Util::drawFullScreenQuad();
}

MappedPassScope::MappedPassScope(const Ky::Texture* image) {
    // The guard member is constructed before this body runs, so it has saved the bindings before
    // they change here.
    glStateCache.setActiveTexture(0);
    glStateCache.bindTexture(GL_TEXTURE_2D, image != nullptr ? image->id() : 0);
}

void MappedPassScope::bindMap(std::uint32_t unit, std::uint32_t target, const Ky::Texture* map) {
    glStateCache.bindTextureAtUnitRestoreActive(unit, target, map != nullptr ? map->id() : 0);
}

} // namespace Kyed::Effect
