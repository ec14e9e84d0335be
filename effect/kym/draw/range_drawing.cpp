/*
 * Turns each material range of a mesh into a ready set of shader programs and later draws the
 * ranges with them. The rebuild calls fill a table keyed by the range's address, taking options
 * from the material, the texture layers and the lights, or asking an external shader source for
 * the set. The draw only looks sets up, so a rebuild has to come first when ranges, lights or
 * sources changed. Small guard objects put the view matrix, the depth test and the shared GL state
 * back.
 */
#include "effect/kym/draw/range_drawing.h"

#include "effect/core/math/object_matrix.h"
#include "effect/core/properties/material_map_property.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/util/clip_volume.h"
#include "effect/kym/draw/draw_bones.h"
#include "effect/kym/draw/mesh_attrib_provider.h"
#include "effect/kym/draw/mesh_data_provider.h"
#include "effect/kym/draw/mesh_uniform_provider.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/hw_buffer.h"
#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_cache.h"

#include <algorithm>
#include <cstddef>

namespace Kyed::Effect::Kym {

namespace {

using Options = ShaderBank::Options;

// The material switches that both kinds of program set take from the flag word.
void applyMaterialFeatures(Options& options, const Material& m) {
    options.setTwoSided(m.flag(MaterialFlag::twoSided));
    options.setReflectionSphere(m.flag(MaterialFlag::reflectSphere));
    options.setReflectionCube(m.flag(MaterialFlag::reflectCube));
    options.setReflectionPlane(m.flag(MaterialFlag::reflectPlane));
    options.setRefractionCube(m.flag(MaterialFlag::refractCube));
    options.setFakeFresnel(m.flag(MaterialFlag::fakeFresnel));
    options.setAlphaTest(m.flag(MaterialFlag::alphaTestOn));
}

std::uint8_t boneCount(const Mesh& mesh, const RangeDrawSwitches& switches) {
    // Capped before the cast: 300 bones give 255, where a plain cast would wrap to 44. Zero asks
    // for programs without skinning.
    return switches.skinning ? std::uint8_t(std::min<std::uint32_t>(mesh.boneCount, 255)) : 0;
}

bool hasProgram(const std::shared_ptr<Ky::Program>& program) {
    return program && program->id() != 0;
}

// A depth or variance pass.
bool isShadowPass(const SceneState& state) {
    return (state.mode & (SceneState::DepthPass | SceneState::PerspectiveVariancePass |
                          SceneState::OrthographicVariancePass)) != 0;
}

// The state's view matrix as found, put back when it goes.
class SavedView {
public:
    explicit SavedView(SceneState& state) : state_(state) {
        std::copy(state.modelview, state.modelview + 16, saved_);
    }
    ~SavedView() { std::copy(saved_, saved_ + 16, state_.modelview); }
    SavedView(const SavedView&) = delete;
    SavedView& operator=(const SavedView&) = delete;

private:
    SceneState& state_;
    float saved_[16];
};

// The depth test off for the skeleton overlay, as found afterwards.
class DepthTestOff {
public:
    DepthTestOff() : saved_(glStateCache.isDepthTestEnabled()) {
        glStateCache.setDepthTestEnabled(false);
    }
    ~DepthTestOff() { glStateCache.setDepthTestEnabled(saved_); }
    DepthTestOff(const DepthTestOff&) = delete;
    DepthTestOff& operator=(const DepthTestOff&) = delete;

private:
    bool saved_;
};

} // namespace

SceneShaderSource* RangeShaderSources::sourceFor(const Material& material) const {
    const std::uint32_t count = input != nullptr ? input->sinkCount() : 0;
    // With no sinks the lookup would have nothing to wrap into, so this is answered as no external
    // source.
    if (count == 0 || materialMap == nullptr)
        return nullptr;
    const std::int32_t i = materialMap->lookup(material.name(), std::int32_t(count));
    return i >= 0 ? input->typedSink(std::uint32_t(i)).typedSource() : nullptr;
}

void applyTextureLayers(Options& options, const Mesh& mesh, const MaterialRange& range,
                        const SceneState& state, std::uint32_t kinds) {
    for (std::size_t i = 0; i < mesh.uvLayers.size(); ++i) {
        // Layers and slots run in parallel, layer i using slot i, so a layer without a texture
        // leaves its option off.
        if (i >= range.textureSlots.size() || range.textureSlots[i] < 0)
            continue;
        const UvLayer& layer = mesh.uvLayers[i];
        // The kind is checked against 0 to 31 before the shift, since shifting a 32-bit value by a
        // negative amount or by 32 and more is undefined.
        if (layer.kind < 0 || layer.kind > 31 || (kinds & layerKindBit(layer.kind)) == 0)
            continue;
        switch (layer.kind) {
        case LayerKind::color:
            options.setTexture(true);
            break;
        case LayerKind::ambient:
            options.setAmbientMap(true);
            break;
        case LayerKind::light:
            if (layer.lamp != nullptr) {
                const std::int32_t slot = findLightSlot(state, layer.lamp);
                // A lamp that holds no slot in this state sets no option, so its layer has no
                // effect until a rebuild finds the lamp among the lights.
                if (slot >= 0)
                    options.setLightMapped(std::uint32_t(slot), true);
            } else {
                options.setAllLightMap(true);
                // A light map without a lamp serves all lights, so each occupied slot is marked:
                // with lights in slots 0 and 2, those two become light-mapped.
                for (std::uint32_t slot = 0; slot < SceneState::lightSlotCount; ++slot) {
                    if (state.lights[slot] != nullptr && state.lights[slot]->id() != nullptr)
                        options.setLightMapped(slot, true);
                }
            }
            break;
        case LayerKind::normal:
            options.setNormalMap(true);
            break;
        case LayerKind::tangent:
            options.setTangentMap(true);
            break;
        case LayerKind::bump:
            options.setBumpMap(true);
            break;
        default:
            break;
        }
    }
}

Util::ScenePrograms RangePrograms::bankPrograms(const Material& m, const Mesh& mesh,
                                                const MaterialRange& range,
                                                const RangeDrawSwitches& switches,
                                                const SceneState& state) const {
    // An empty set makes rebuildMesh drop the range's entry, and the draw then uses the material's
    // own program.
    if (hasProgram(m.program()))
        return {};
    Options options(ShaderBank::Gouraud, Options::LocalViewer | Options::Diffuse |
                                             Options::Specular | Options::Attenuation |
                                             Options::ScaleNormals);
    options.setModel(m.shading() != 0 ? ShaderBank::Phong : ShaderBank::Gouraud);
    options.setHdr(state.hdr != 0);
    options.setFog(state.fogEnabled != 0);
    options.setBones(boneCount(mesh, switches));
    options.setPerVertexMatrix(switches.perVertexMatrix);
    applyMaterialFeatures(options, m);
    options.setDiffuse(m.flag(MaterialFlag::diffuseOn));
    options.setSpecular(m.flag(MaterialFlag::specularOn));
    options.setEmission(m.flag(MaterialFlag::emissionOn));
    applyTextureLayers(options, mesh, range, state, switches.layerKinds);
    // Must follow applyTextureLayers, which turns BumpMap on: a parallax material whose range has
    // no bump texture gets no parallax.
    options.setParallax(m.flag(MaterialFlag::parallax) && options.hasFlag(Options::BumpMap));
    return Util::ScenePrograms::build(options, state.lightSetup, true);
}

Util::ScenePrograms RangePrograms::externalPrograms(SceneShaderSource& source, const Material& m,
                                                    const Mesh& mesh, const MaterialRange& range,
                                                    const RangeDrawSwitches& switches,
                                                    const SceneState& state) const {
    Options options = source.requirements(state);
    if (switches.applyMaterial) {
        // Only sets: what the source asked for stays.
        Options material(options.model, 0);
        applyMaterialFeatures(material, m);
        // The switches are gathered in an empty option set and merged with OR, because setting
        // them directly would let a false switch clear a flag the source requires.
        options.flags |= material.flags;
        options.setBones(boneCount(mesh, switches));
        applyTextureLayers(options, mesh, range, state, switches.layerKinds);
        if (m.flag(MaterialFlag::parallax) && options.hasFlag(Options::BumpMap))
            options.setParallax(true);
    }
    return source.shaders(state, options);
}

bool RangePrograms::takeLightKey(const SceneState& state, bool force) {
    if (force) {
        lightKey_.assign(state);
        return true;
    }
    return lightKey_.update(state);
}

void RangePrograms::rebuild(const MeshInstances& instances, const RangeShaderSources& sources,
                            const RangeDrawSwitches& switches, const SceneState& state,
                            bool force) {
    // The key is taken once for the whole list. Taken per mesh, the first mesh would absorb the
    // change and the later ones would seem up to date.
    const bool all = takeLightKey(state, force);
    for (const auto& instance : instances)
        rebuildMesh(instance->mesh(), sources, switches, state, all);
}

void RangePrograms::update(const MeshInstances& instances, const RangeShaderSources& sources,
                           const RangeDrawSwitches& switches, const SceneState& state,
                           bool renew) {
    // Clearing also drops entries of ranges that the list no longer holds, which rebuild does not
    // visit and so cannot erase.
    if (renew)
        clear();
    rebuild(instances, sources, switches, state, renew);
}

void RangePrograms::rebuild(const MeshInstance& instance, const RangeShaderSources& sources,
                            const RangeDrawSwitches& switches, const SceneState& state,
                            bool force) {
    // The light key is shared by all meshes of this object, so this call uses up a light change
    // for the others as well; several instances kept together need the list form or a forced call.
    rebuildMesh(instance.mesh(), sources, switches, state, takeLightKey(state, force));
}

void RangePrograms::rebuildMesh(const Mesh* mesh, const RangeShaderSources& sources,
                                const RangeDrawSwitches& switches, const SceneState& state,
                                bool all) {
    if (mesh == nullptr)
        return;
    if (!all) {
        // The lights are as before: only sources that changed their programs are asked again.
        for (const MaterialRange& range : mesh->ranges) {
            SceneShaderSource* source = sourceFor(range, sources);
            if (source == nullptr)
                continue;
            ShaderEntry& entry = entries_[&range];
            const std::uint16_t revision = source->revision();
            // Compared for inequality, not order, so a 16-bit counter that wraps from 65535 to 0
            // still counts as moved.
            if (entry.revision != revision) {
                entry.programs =
                    externalPrograms(*source, *range.material, *mesh, range, switches, state);
                entry.revision = revision;
            }
        }
        return;
    }
    for (const MaterialRange& range : mesh->ranges) {
        // Built apart from the table: a complete set replaces the old one and an incomplete one
        // removes it, so no program made for earlier lights stays behind for this range.
        ShaderEntry entry;
        if (SceneShaderSource* source = sourceFor(range, sources)) {
            entry.programs =
                externalPrograms(*source, *range.material, *mesh, range, switches, state);
            entry.revision = source->revision();
        } else if (range.material != nullptr) {
            entry.programs = bankPrograms(*range.material, *mesh, range, switches, state);
        }
        if (entry.programs.isValid())
            entries_[&range] = std::move(entry);
        else
            entries_.erase(&range);
    }
}

SceneShaderSource* RangePrograms::sourceFor(const MaterialRange& range,
                                            const RangeShaderSources& sources) {
    return range.material != nullptr ? sources.sourceFor(*range.material) : nullptr;
}

const RangePrograms::ShaderEntry* RangePrograms::entry(const MaterialRange& range) const {
    // The pointer stays good while other entries are added, as unordered_map keeps its elements in
    // place on a rehash; erasing this range or clearing ends it.
    const auto found = entries_.find(&range);
    return found != entries_.end() ? &found->second : nullptr;
}

void RangePrograms::drawInstance(const MeshInstance& instance, const RangeShaderSources& sources,
                                 const RangeDrawSwitches& switches, SceneState& state,
                                 const Matrix4* model, bool manageCulling) const {
    const Mesh* mesh = instance.mesh();
    const auto& vertices = instance.vertexBuffer();
    const auto& indices = instance.indexBuffer();
    if (mesh == nullptr || !vertices || !indices || vertices->id() == 0 || indices->id() == 0)
        return;
    if (switches.lampTest && state.currentLamp != nullptr &&
        mesh->hasLightLayerFor(state.currentLamp))
        return;
    // Made before the model matrix goes in, so that the early return after culling and the normal
    // end both restore the view.
    const SavedView savedView(state);
    if (model != nullptr)
        multiplyRight(state.modelview, *model);
    const bool skinned = mesh->boneCount > 0 && switches.skinning;
    // The bounding box is in mesh space, so the clip matrix includes the model. Bones can carry
    // vertices out of that box, so a skinned mesh is not tested against it.
    const Matrix4 clip = product(matrixFromArray(state.projection), matrixFromArray(state.modelview));
    if (switches.cull && !skinned &&
        !Util::boxInClipVolume(mesh->boundsMin.data(), mesh->boundsMax.data(), clip.data()))
        return;

    glStateCache.bindArrayBuffer(vertices->id());
    glStateCache.bindElementArrayBuffer(indices->id());
    std::int32_t lastLocation = -1;
    std::size_t offset = 0;
    for (const MaterialRange& range : mesh->ranges) {
        // Three 16-bit indices make 6 bytes a face. Ranges lie one after another in the index
        // buffer, so a skipped range must advance the offset too: after ranges of 10 and 4 faces,
        // the third starts at byte 84.
        const std::size_t rangeBytes = 6 * std::size_t(range.faceCount);
        const Material* m = range.material;
        const ShaderEntry* found = entry(range);
        const std::shared_ptr<Ky::Program>* program =
            found != nullptr ? &found->programs.select(state) : nullptr;
        SceneShaderSource* source = m != nullptr ? sources.sourceFor(*m) : nullptr;
        if (m == nullptr) {
            offset += rangeBytes;
            continue;
        }
        if (source != nullptr) {
            // A range with an external source has no fallback; without that source's program it is
            // not drawn.
            if (program == nullptr || !hasProgram(*program)) {
                offset += rangeBytes;
                continue;
            }
            glStateCache.useProgram((*program)->id());
            MeshDataProvider provider(instance, range, *m, state);
            source->setupUniforms(*program, state, 0, &provider);
        } else {
            // A range without a usable bank program, such as one whose material brings its own,
            // takes the material's program.
            if (program == nullptr || !hasProgram(*program))
                program = &m->program();
            if (!hasProgram(*program)) {
                offset += rangeBytes;
                continue;
            }
            MeshUniformProvider provider(&state, 0, instance, range, *m);
            glStateCache.useProgram((*program)->id());
            provider.applyUniforms(*program);
        }
        // The previous range's arrays go off first; otherwise one that this program does not feed
        // would stay enabled with its old pointer.
        if (lastLocation >= 0)
            glStateCache.disableVertexAttribArrays(0, std::uint32_t(lastLocation));
        MeshAttribProvider attributes(instance, range, state);
        attributes.bindAttributes(*program);
        lastLocation = attributes.maxLocation;
        if (manageCulling) {
            // A material that is two-sided only for shadows keeps culling in the colour pass and
            // loses it in depth and variance passes, so its back faces are drawn there.
            glStateCache.setCullFaceEnabled(
                !m->flag(MaterialFlag::twoSided) &&
                !(m->flag(MaterialFlag::shadowTwoSided) && isShadowPass(state)));
        }
        // With an element buffer bound, the pointer argument is a byte offset into it; a range of
        // 10 faces draws 30 indices.
        glDrawElements(GL_TRIANGLES, GLsizei(3 * range.faceCount), GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(offset));
        offset += rangeBytes;
    }
    if (lastLocation >= 0)
        glStateCache.disableVertexAttribArrays(0, std::uint32_t(lastLocation));
    if (skinned && switches.drawSkeleton) {
        const DepthTestOff depthTestOff;
        // With buffer 0 bound, GL takes array and index pointers as client memory addresses and
        // not as offsets into the mesh's buffers.
        glStateCache.bindArrayBuffer(0);
        glStateCache.bindElementArrayBuffer(0);
        const Matrix4 modelViewProjection =
            product(matrixFromArray(state.projection), matrixFromArray(state.modelview));
        drawBones(instance, modelViewProjection.data());
    }
}

// A RangeDrawingState must exist before this call, since it saves the blend enable and the depth
// mask as it finds them. In mode 1 a source alpha of 0.25 weighs the new colour by 0.25 and the
// old by 0.75; mode 2 adds both at full weight.
bool applyNodeBlending(std::int32_t mode) {
    if (mode == 1)
        glStateCache.setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    else if (mode == 2)
        glStateCache.setBlendFunc(GL_ONE, GL_ONE);
    else
        return false;
    glStateCache.setBlendEnabled(true);
    glStateCache.setDepthMask(false);
    return true;
}

RangeDrawingState::RangeDrawingState()
    : depthMask_(glStateCache.isDepthMaskEnabled()), blend_(glStateCache.isBlendEnabled()),
      elementArrayBuffer_(glStateCache.bufferBindingOf(GlStateCache::BufferTarget::ElementArrayBuffer)),
      arrayBuffer_(glStateCache.bufferBindingOf(GlStateCache::BufferTarget::ArrayBuffer)),
      cullFace_(glStateCache.isCullFaceEnabled()) {}

// The textures need no line here: textures_ is destroyed after this body has run, which puts its
// part last.
RangeDrawingState::~RangeDrawingState() {
    glStateCache.setDepthMask(depthMask_);
    glStateCache.setBlendEnabled(blend_);
    glStateCache.bindElementArrayBuffer(elementArrayBuffer_);
    glStateCache.bindArrayBuffer(arrayBuffer_);
    glStateCache.setCullFaceEnabled(cullFace_);
}

} // namespace Kyed::Effect::Kym
