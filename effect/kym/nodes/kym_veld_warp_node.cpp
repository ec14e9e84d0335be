/*
 * Draws one mesh of a model file bent along a curve path, with the bending worked out on the CPU
 * as one record per vertex. A single buffer holds the mesh's vertex data first and the records
 * behind it; the attribute provider feeds those records to the shaders as a per-vertex matrix.
 * Property changes reload the curve or the mesh, or rewrite the records. On drawing, the sinks are
 * bound first, then the animation is re-evaluated if time or segment moved, then the records are
 * rewritten if something they depend on changed, and last the material ranges are drawn.
 */
#include "effect/kym/nodes/kym_veld_warp_node.h"

#include "base/demo_reader.h"
#include "effect/core/graph/node_registration.h"
#include "effect/core/math/object_matrix.h"
#include "effect/core/scene/scene_state.h"
#include "effect/kym/draw/mesh_blending.h"
#include "effect/kym/draw/mesh_data_provider.h"
#include "effect/kym/draw/mesh_uniform_provider.h"
#include "effect/kym/draw/warp_records.h"
#include "effect/kym/nodes/path_node_defaults.h"
#include "effect/kym/scene/kym_loading.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/hw_buffer.h"
#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_cache.h"

#include <cmath>
#include <cstddef>

namespace Kyed::Effect {

namespace {

// Value 1 selects the up vector frames, 0 the Frenet ones; the null name closes the table.
const EnumChoice warpFrameModes[] = {{0, ""}, {1, ""}, {0, nullptr}};

// Size of the vertex block and so also the byte offset of the first record. The attribute
// provider, createWarpBuffer and updateMesh must agree on it, which is why they share this
// function. 800 elements give 3200 bytes.
std::size_t vertexBytes(const Kym::Mesh& mesh) {
    return (4 * mesh.vertices.size()) & ~std::size_t{3};
}

// A wrapper may exist without a GL object behind it; id 0 is no buffer, so it counts as missing
// too.
bool hasName(const std::shared_ptr<Ky::HwBuffer>& buffer) {
    return buffer && buffer->id() != 0;
}

bool hasProgram(const std::shared_ptr<Ky::Program>& program) {
    return program && program->id() != 0;
}

} // namespace

// Needs an instance with a bound mesh, since the offset is taken from its vertex block.
WarpAttribProvider::WarpAttribProvider(const Kym::MeshInstance& instance,
                                       const Kym::MaterialRange& range,
                                       const SceneState& sceneState)
    : MeshAttribProvider(instance, range, sceneState),
      recordsOffset_(vertexBytes(*instance.mesh())) {}

// Spreads the matrix over four consecutive locations of three floats, at bytes 0, 12, 24 and 36 of
// a record. The pointers are offsets into the bound array buffer, so the warp buffer must be bound
// before this runs, as drawRanges does. Returns the number of locations taken.
std::uint32_t WarpAttribProvider::perVertexMatrix(std::uint32_t location) {
    for (std::uint32_t i = 0; i < 4; ++i) {
        glStateCache.setVertexAttribArrayEnabled(location + i, true);
        glVertexAttribPointer(location + i, 3, GL_FLOAT, GL_FALSE, GLsizei(warpRecordBytes),
                              reinterpret_cast<const void*>(recordsOffset_ + 12 * i));
    }
    return 4;
}

KymVeldWarpNode::KymVeldWarpNode() {
    initPathNodeDefaults(*this);
    meshIndex().init("", 0);
    frameMode().init("", warpFrameModes, 0);
    flag<KymVeldWarpNodeSlots::debugPath>().init("", false);
    flag<KymVeldWarpNodeSlots::skinning>().init("", true);
    flag<KymVeldWarpNodeSlots::applyTransform>().init("", true);
    flag<KymVeldWarpNodeSlots::ownRange>().init("", false);
    blending().init("", Kym::meshBlendModes, 0);
}

KymVeldWarpNode::~KymVeldWarpNode() = default;

// Older records are read slot by slot in stored order. Version 0 has no material map, versions
// below 2 no own-range flag. Slots a record lacks are not touched here, so they keep the values
// they had, such as the constructor's defaults.
void KymVeldWarpNode::readProps(DemoReader& reader, std::uint16_t storedVersion) {
    if (storedVersion >= version) {
        Node::readProps(reader, storedVersion);
        return;
    }
    auto readStatic = [&](std::uint32_t slot) {
        staticProp(slot)->read(reader);
        reader.check();
    };
    for (std::uint32_t slot = KymVeldWarpNodeSlots::curveFile;
         slot <= KymVeldWarpNodeSlots::meshIndex; ++slot)
        readStatic(slot);
    if (storedVersion != 0)
        readStatic(KymVeldWarpNodeSlots::materialMap);
    for (std::uint32_t slot = KymVeldWarpNodeSlots::tolerance;
         slot <= KymVeldWarpNodeSlots::applyTransform; ++slot)
        readStatic(slot);
    if (storedVersion >= 2)
        readStatic(KymVeldWarpNodeSlots::ownRange);
    // Records below version 3 hold one dynamic property fewer; reading six from them would run
    // past their data.
    const std::uint32_t dynamics = storedVersion >= 3 ? 6 : 5;
    for (std::uint32_t slot = 0; slot < dynamics; ++slot) {
        dynamicProp(slot)->read(reader);
        reader.check();
    }
}

// The two paths are added even if their files failed to load; the set drops duplicates when curve
// and mesh share a file.
void KymVeldWarpNode::collectFiles(std::set<std::string>& files) {
    files.insert(meshFile().path());
    files.insert(curveFile().path());
    if (instance_.reference().scene())
        instance_.reference().scene()->collectFiles(files);
    if (curve_.scene())
        curve_.scene()->collectFiles(files);
}

// A null property stands for "everything changed" and loads both curve and mesh.
void KymVeldWarpNode::init() {
    staticPropChanged(nullptr);
}

void KymVeldWarpNode::preload() {
    if (mesh() != nullptr)
        instance_.requestTextures();
}

void KymVeldWarpNode::createResources() {
    if (mesh() != nullptr) {
        instance_.createIndexBuffer();
        instance_.createTextures();
    }
    // Must follow the index buffer: updateMesh fills the records only once both buffers exist.
    createWarpBuffer();
    updateMesh(modelMatrix());
}

void KymVeldWarpNode::releaseResources() {
    warpBuffer_.reset();
    if (mesh() != nullptr) {
        instance_.releaseTextures();
        instance_.releaseIndexBuffer();
    }
}

void KymVeldWarpNode::staticPropChanged(StaticProperty* property) {
    if (property == nullptr) {
        // The curve goes first because reloadMesh, when resources exist, recreates them and fills
        // the records from the path.
        Effect::reloadCurve(*this, curveSettings(*this), curve_, path_);
        reloadMesh();
    } else if (property == &curveFile() || property == &curveLayers() ||
               property == &curveIndex()) {
        Effect::reloadCurve(*this, curveSettings(*this), curve_, path_);
    } else if (property == &meshFile() || property == &meshLayers() || property == &meshIndex()) {
        reloadMesh();
    } else if (property == &tolerance()) {
        path_.rebuild(curve_, tolerance().value());
        if (hasResources())
            updateMesh(lastModel_);
    } else if (property == &frameMode()) {
        if (hasResources())
            updateMesh(modelMatrix());
    } else if (property == &flag<KymVeldWarpNodeSlots::skinning>()) {
        // An empty program set makes the next drawRanges rebuild it by force with the new skinning
        // switch.
        programs_.clear();
    } else if (property == &flag<KymVeldWarpNodeSlots::ownRange>()) {
        evaluateAnimation();
    }
}

// If the file or the mesh in it is not found, the instance stays cleared and there is nothing to
// draw. The programs go too, as their entries are looked up by the old mesh's ranges.
void KymVeldWarpNode::reloadMesh() {
    instance_.clear();
    programs_.clear();
    if (const Kym::ScenePtr scene = Kym::loadKymLogged(meshFile().path())) {
        if (const Kym::Mesh* found = scene->findMesh(meshIndex().value(), meshLayers().mask()))
            instance_.bind(scene, found);
    }
    // Has to precede createResources, whose first fill of the records uses the skin matrices and
    // the object's placement.
    evaluateAnimation();
    if (hasResources()) {
        releaseResources();
        createResources();
    }
}

// Time runs either over the mesh's own key range or within the chosen timeline segment. Callers
// run this before modelMatrix and updateMesh, which read the posed instance.
void KymVeldWarpNode::evaluateAnimation() {
    if (mesh() == nullptr)
        return;
    if (flag<KymVeldWarpNodeSlots::ownRange>().value())
        instance_.evaluateNormalized(number<KymVeldWarpNodeSlots::time>().value());
    else
        instance_.evaluate(segment().value(), number<KymVeldWarpNodeSlots::time>().value());
}

// Multiplies the matrix of the first connected source by the mesh object's placement. Starting
// from identity means a missing source simply contributes nothing.
Matrix4 KymVeldWarpNode::modelMatrix() {
    if (mesh() == nullptr)
        return identityMatrix4;
    Matrix4 model = identityMatrix4;
    if (matrixInput().sinkCount() > 0) {
        if (MatrixSource* source = matrixInput().typedSink(0).typedSource())
            source->transform(model.data());
    }
    if (flag<KymVeldWarpNodeSlots::applyTransform>().value()) {
        const Kym::ObjectRef& object = instance_.reference();
        model = product(model, objectMatrix(object.location(), object.rotation(), object.scale()));
    }
    return model;
}

// Uploads the vertex block once and leaves the record area unset for updateMesh. With 800 vertex
// elements and 100 vertices, the records start at byte 3200 and 100 of them follow. An empty mesh
// gets no buffer, which drawRanges takes as nothing to draw.
void KymVeldWarpNode::createWarpBuffer() {
    const Kym::Mesh* bound = mesh();
    if (bound == nullptr || bound->vertexCount() == 0 || bound->faces.empty())
        return;
    warpBuffer_ = Ky::HwBuffer::create(GL_ARRAY_BUFFER);
    if (!warpBuffer_)
        return;
    const std::size_t bytes = vertexBytes(*bound);
    warpBuffer_->setData(bytes + warpRecordBytes * bound->vertexCount(), nullptr, GL_STREAM_DRAW);
    warpBuffer_->setSubData(0, bytes, bound->vertices.data());
}

// Rewrites the whole record area for the given model matrix. The negated length test also turns
// away a NaN length.
void KymVeldWarpNode::updateMesh(const Matrix4& model) {
    const Kym::Mesh* bound = mesh();
    if (!curve_.bound() || bound == nullptr || !(path_.length() > 0.0f) || !hasName(warpBuffer_) ||
        !hasName(instance_.indexBuffer()))
        return;
    const std::size_t offset = vertexBytes(*bound);
    // The mapping starts behind the vertex block, so invalidating the range leaves the vertices
    // uploaded at creation intact.
    Ky::BufferMapping mapping(warpBuffer_, offset, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    auto* records = static_cast<unsigned char*>(mapping.data());
    if (records == nullptr) {
        // Without a ranged mapping the whole buffer is mapped for writing, and the offset is added
        // by hand. Invalidating here would lose the vertex block.
        mapping = Ky::BufferMapping(warpBuffer_, GL_WRITE_ONLY);
        if (mapping.data() == nullptr)
            return;
        records = static_cast<unsigned char*>(mapping.data()) + offset;
    }
    WarpSettings settings;
    if (frameMode().value() == 1) {
        settings.mode = PathFrameMode::upVector;
        settings.up = unitUp(number<KymVeldWarpNodeSlots::upX>().value(),
                             number<KymVeldWarpNodeSlots::upY>().value(),
                             number<KymVeldWarpNodeSlots::upZ>().value());
    }
    // The offset property is a fraction of the path: 0.25 on a path of length 8 starts at distance
    // 2.
    settings.distance = number<KymVeldWarpNodeSlots::offset>().value() * path_.length();
    settings.skinning = flag<KymVeldWarpNodeSlots::skinning>().value();
    settings.model = model;
    writeWarpRecords(*bound, instance_.skinMatrices(), path_, settings,
                     reinterpret_cast<float*>(records));
}

// Needs a bound mesh, which drawScene checks. The bone count is clamped before narrowing to eight
// bits: 300 bones become 255, where a plain cast would give 44.
void KymVeldWarpNode::prepareSinks(const SceneState& state) {
    SceneShaderInput& input = shaderInput();
    const std::uint8_t bones =
        flag<KymVeldWarpNodeSlots::skinning>().value()
            ? static_cast<std::uint8_t>(std::min<std::uint32_t>(mesh()->boneCount, 255))
            : 0;
    for (std::uint32_t i = 0; i < input.sinkCount(); ++i) {
        StatefulSceneShaderSink& sink = input.typedSink(i);
        if (!sink.isStale(state))
            continue;
        ShaderBank::Options options = sink.requirements(state);
        // The sinks' shaders must take the per-vertex matrix, as the bending reaches them through
        // it.
        options.setPerVertexMatrix(true);
        options.setBones(bones);
        sink.bind(state, options);
    }
}

Kym::RangeDrawSwitches KymVeldWarpNode::switches() {
    Kym::RangeDrawSwitches result;
    result.skinning = flag<KymVeldWarpNodeSlots::skinning>().value();
    result.perVertexMatrix = true;
    result.layerKinds = Kym::layerKindBit(Kym::LayerKind::color) |
                        Kym::layerKindBit(Kym::LayerKind::tangent) |
                        Kym::layerKindBit(Kym::LayerKind::bump);
    return result;
}

void KymVeldWarpNode::drawScene(SceneState& state) {
    const Kym::Mesh* bound = mesh();
    if (bound != nullptr && path_.length() > 0.0f) {
        prepareSinks(state);
        drawRanges(state);
    }
    // Independent of the mesh, so the path can be inspected even when no model is loaded.
    if (flag<KymVeldWarpNodeSlots::debugPath>().value()) {
        Vector3 up = {0, 0, 0};
        if (frameMode().value() == 1)
            up = unitUp(number<KymVeldWarpNodeSlots::upX>().value(),
                        number<KymVeldWarpNodeSlots::upY>().value(),
                        number<KymVeldWarpNodeSlots::upZ>().value());
        path_.draw(state, curve_,
                   frameMode().value() == 1 ? PathFrameMode::upVector : PathFrameMode::frenet, up);
    }
}

void KymVeldWarpNode::drawRanges(SceneState& state) {
    const Kym::Mesh& bound = *mesh();
    // The sinks keep their own programs: the entries hold the bank's.
    const bool force = (state.mode & SceneState::InitPass) != 0 || programs_.size() == 0;
    if (force)
        programs_.clear();
    programs_.rebuild(instance_, {nullptr, nullptr}, switches(), state, force);

    const float time = number<KymVeldWarpNodeSlots::time>().value();
    const std::int32_t segmentValue = segment().value();
    bool due = false;
    // Animation matters here only through bones or the object's placement; otherwise a new time
    // leaves the records valid. A NaN on either side counts as a change.
    if ((flag<KymVeldWarpNodeSlots::skinning>().value() && bound.boneCount != 0) ||
        flag<KymVeldWarpNodeSlots::applyTransform>().value()) {
        if (time != lastTime_ || std::isnan(time) || std::isnan(lastTime_) ||
            segmentValue != lastSegment_) {
            lastTime_ = time;
            lastSegment_ = segmentValue;
            evaluateAnimation();
            due = true;
        }
    }
    const float offset = number<KymVeldWarpNodeSlots::offset>().value();
    if (offset != lastOffset_) {
        lastOffset_ = offset;
        due = true;
    }
    // Computed after evaluateAnimation, since it includes the object's animated placement.
    // Comparing it on each draw also catches a moved matrix input or a toggled transform flag.
    const Matrix4 model = modelMatrix();
    if (model != lastModel_) {
        lastModel_ = model;
        updateMesh(model);
    } else if (due) {
        updateMesh(lastModel_);
    }

    const std::int32_t blend = blending().value();
    // The init pass stops here with programs and records prepared. Blended meshes are left out of
    // shadow passes.
    if ((state.mode & SceneState::InitPass) != 0 || !hasName(warpBuffer_) ||
        !hasName(instance_.indexBuffer()) || ((state.mode & Kym::shadowPasses) != 0 && blend != 0))
        return;

    const Kym::RangeDrawingState saved;
    glStateCache.bindArrayBuffer(warpBuffer_->id());
    glStateCache.bindElementArrayBuffer(instance_.indexBuffer()->id());
    if ((state.mode & SceneState::NormalPass) != 0)
        Kym::applyNodeBlending(blend);
    SceneShaderInput& input = shaderInput();
    const std::uint32_t sinks = input.sinkCount();
    std::int32_t lastLocation = -1;
    std::size_t offsetBytes = 0;
    for (const Kym::MaterialRange& range : bound.ranges) {
        // Three 16-bit indices per face: a range of 10 faces takes 60 bytes, so the next one
        // starts at byte 60. The offset advances before any skip, or later ranges would draw the
        // wrong faces.
        const std::size_t rangeBytes = 6 * std::size_t(range.faceCount);
        const std::size_t at = offsetBytes;
        offsetBytes += rangeBytes;
        const Kym::Material* material = range.material;
        if (material == nullptr)
            continue;
        std::shared_ptr<Ky::Program> program;
        const std::int32_t pick =
            sinks > 0 ? materialMap().lookup(material->name(), std::int32_t(sinks)) : -1;
        if (pick >= 0) {
            StatefulSceneShaderSink& sink = input.typedSink(std::uint32_t(pick));
            Kym::MeshDataProvider provider(instance_, range, *material, state);
            if (sink.setupUniforms(state, 0, &provider) != StatefulSceneShaderSink::noUnit)
                program = sink.program(state);
        }
        // Without a usable sink program the choice falls to the range's bank entry, then to the
        // material's own program; if neither has one, the range is skipped.
        if (!hasProgram(program)) {
            const Kym::RangePrograms::ShaderEntry* entry = programs_.entry(range);
            program = entry != nullptr ? entry->programs.select(state) : nullptr;
            if (!hasProgram(program))
                program = material->program();
            if (!hasProgram(program))
                continue;
            glStateCache.useProgram(program->id());
            Kym::MeshUniformProvider uniforms(&state, 0, instance_, range, *material);
            uniforms.applyUniforms(program);
        }
        // Turns off the previous range's arrays, as this program may use fewer locations.
        if (lastLocation >= 0)
            glStateCache.disableVertexAttribArrays(0, std::uint32_t(lastLocation));
        WarpAttribProvider attributes(instance_, range, state);
        attributes.bindAttributes(program);
        lastLocation = attributes.maxLocation;
        // Back faces are culled unless the material is two-sided, or two-sided for shadows during
        // a shadow pass.
        glStateCache.setCullFaceEnabled(!material->flag(Kym::MaterialFlag::twoSided) &&
                                        !(material->flag(Kym::MaterialFlag::shadowTwoSided) &&
                                          (state.mode & Kym::shadowPasses) != 0));
        glDrawElements(GL_TRIANGLES, GLsizei(3 * range.faceCount), GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(at));
    }
    if (lastLocation >= 0)
        glStateCache.disableVertexAttribArrays(0, std::uint32_t(lastLocation));
}

void registerKymVeldWarpNode(NodeRegistry& registry) {
    registerNodeClasses<KymVeldWarpNode>(registry);
    listInEmptyCategory<KymVeldWarpNode>(registry);
}

} // namespace Kyed::Effect
