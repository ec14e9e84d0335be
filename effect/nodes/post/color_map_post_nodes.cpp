/*
 * Draws an image as a full-screen quad with its colours looked up in 1D or 3D map textures. Each
 * init() acquires the shaders for its class's file table; render() then takes either the direct
 * pass, when opacity is not positive or a needed map is absent, or the mapped pass, which binds
 * image and maps, selects a program by file index and opacity, sets uniforms by slot and draws.
 * Slots follow the name order in the file tables. init() must run before render(), as both passes
 * dereference shaders_.
 */
#include "effect/nodes/post/color_map_post_nodes.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/graph/support_factory.h"
#include "effect/core/math/matrix4.h"
#include "effect/core/util/full_screen_quad.h"
#include "effect/core/util/scoped_gl_state.h"
#include "effect/nodes/post/blur_records.h"
#include "effect/nodes/post/color_map_shaders.h"
#include "effect/nodes/post/post_blend_mode.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture.h"
#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_cache.h"

namespace Kyed::Effect {

namespace {

// The mapping files of each class, in their set order.
const ColorMapFile oneDimensionalFiles[] = {
    {"colormap-1d-component.mf", {"range", "offset", nullptr, nullptr}},
    {"colormap-1d-value.mf", {"domain", nullptr, nullptr, nullptr}},
};
// Positions in the table above, handed to mapping(); reordering the rows means changing these as
// well.
constexpr std::size_t componentFile = 0;
constexpr std::size_t valueFile = 1;

const ColorMapFile threeDimensionalFiles[] = {
    {"colormap-3d.mf", {"domain", nullptr, nullptr, nullptr}},
    {"colormap-3d-matrix.mf", {"matrix", nullptr, nullptr, nullptr}},
};
constexpr std::size_t cubeFile = 0;
constexpr std::size_t matrixFile = 1;

// The order of the names fixes the slots that drawMapped() writes: 0 and 1 the two domains, 2 the
// centre, 3 the squared radius. The 3D table below must keep the same order, since both share that
// method.
const ColorMapFile radialOneDimensionalFiles[] = {
    {"colormap-1d-radial.mf", {"domains[0]", "domains[1]", "center", "radius"}},
};
const ColorMapFile radialThreeDimensionalFiles[] = {
    {"colormap-3d-radial.mf", {"domains[0]", "domains[1]", "center", "radius"}},
};

bool usable(const std::shared_ptr<Ky::Texture>& texture) {
    return texture && texture->id() != 0;
}

// "opacity" of a patched program, at the slot after the file's uniforms.
void setOpacity(const ColorMapProgram& program, std::size_t slot, float opacity) {
    // The slot equals the number of names in the file's row, for example 2 after "range" and
    // "offset". At full opacity nothing is written, so callers need no test of their own.
    if (opacity < 1.0f)
        glUniform1f(program.uniforms[slot], opacity);
}

// The blend enable as found, given back at the end of a post node's render.
using BlendEnableScope = Util::ScopedCapability;
// Sets blending to the state it already has, so only the restore matters. The caller must keep the
// result in a named variable, or the scope would end at once.
BlendEnableScope keepBlendEnable() {
    return BlendEnableScope(GlStateCache::Capability::Blend,
                            glStateCache.isEnabled(GlStateCache::Capability::Blend));
}

} // namespace

template <class Inputs> PostColorMapNode<Inputs>::PostColorMapNode() {
    this->template typedInput<ColorMapNodeSlots::image>()->configure("", 1, 1, 1);
    this->template typedStaticProp<ColorMapNodeSlots::blendMode>()->init("", postBlendModes, 0);
    this->template typedDynamicProp<ColorMapNodeSlots::opacity>()->init("", 0.0f, 1.0f, 1.0f);
}

template <class Inputs>
void PostColorMapNode<Inputs>::readProps(DemoReader& reader, std::uint16_t version) {
    // Older records are read for the opacity alone; the blend mode then keeps the value it had.
    if (version >= currentVersion)
        Node::readProps(reader, version);
    else
        BlurRecords::readDynamic(*this, reader, ColorMapNodeSlots::opacity,
                                 ColorMapNodeSlots::opacity);
}

template <class MapSink> RadialColorMapNode<MapSink>::RadialColorMapNode() {
    this->template typedInput<ColorMapNodeSlots::image>()->configure("", 1, 1, 1);
    this->template typedInput<ColorMapNodeSlots::maps>()->configure("", 2, 2, 2);
    this->template typedDynamicProp<ColorMapNodeSlots::opacity>()->init("", 0.0f, 1.0f, 1.0f);
    this->template typedDynamicProp<ColorMapNodeSlots::center>()->init("", {0.5f, 0.5f});
    this->template typedDynamicProp<ColorMapNodeSlots::radius>()->init("", 0.25f);
}

// Gives the centre in window pixels and the squared radius. In a 1920 x 1080 viewport at the
// origin, centre (0.5, 0.5) and radius 0.25 give 960, 540 and 270 x 270 = 72900.
template <class MapSink> std::array<float, 3> RadialColorMapNode<MapSink>::centerAndRadius() const {
    const GlStateCache::Box& viewport = glStateCache.viewport;
    const auto& center = this->template typedDynamicProp<ColorMapNodeSlots::center>()->value();
    const float width = float(viewport.width);
    const float height = float(viewport.height);
    const float radius =
        height * this->template typedDynamicProp<ColorMapNodeSlots::radius>()->value();
    return {float(viewport.x) + width * center[0], float(viewport.y) + height * center[1],
            radius * radius};
}

template <class MapSink>
void RadialColorMapNode<MapSink>::drawMapped(const Ky::Texture* image, const Ky::Texture* inner,
                                             const Ky::Texture* outer, std::uint32_t target) {
    MappedPassScope scope(image);
    scope.bindMap(1, target, inner);
    scope.bindMap(2, target, outer);
    const auto innerDomain = colorMapDomain(inner);
    const auto outerDomain = colorMapDomain(outer);
    const auto placement = centerAndRadius();
    const float opacity = this->opacity();
    // Each radial table has a single row, so index 0 fits both; the texture target is what differs
    // between the 1D and 3D callers.
    const ColorMapProgram& program = this->shaders_->mapping(0, opacity);
    // glUniform calls write to the program in use, so this has to precede them.
    glStateCache.useProgram(program.program->id());
    glUniform2f(program.uniforms[0], innerDomain[0], innerDomain[1]);
    glUniform2f(program.uniforms[1], outerDomain[0], outerDomain[1]);
    // Only the first two floats of placement are read here; the third, the squared radius, goes to
    // the next slot.
    glUniform2fv(program.uniforms[2], 1, placement.data());
    glUniform1f(program.uniforms[3], placement[2]);
    setOpacity(program, 4, opacity);
    Util::drawFullScreenQuad();
}

PostColorMap1dNode::PostColorMap1dNode() {
    typedInput<ColorMapNodeSlots::maps>()->configure("", 1, 3, 1);
}

void PostColorMap1dNode::init() {
    // The static reference is weak, so it does not keep the shaders alive once the last node
    // holding them is gone. Each class needs its own, because the file tables differ.
    static std::weak_ptr<ColorMapShaders> shared;
    shaders_ = acquireColorMapShaders(shared, oneDimensionalFiles, std::size(oneDimensionalFiles));
}

void PostColorMap1dNode::render() {
    Texture2dSource* source = image();
    if (source == nullptr)
        return;
    const float opacity = this->opacity();
    // Declared before the pass scope, so it is destroyed after it and puts the blend enable back
    // last.
    const BlendEnableScope blendEnable = keepBlendEnable();
    auto& maps = *typedInput<ColorMapNodeSlots::maps>();
    std::uint32_t connected = 0;
    std::uint32_t first = 0;
    // Counting down leaves the lowest connected index in first: with sinks 1 and 2 connected,
    // connected is 2 and first is 1.
    for (std::uint32_t k = maps.sinkCount(); k-- > 0;) {
        if (maps.typedSink(k).kindSource() != nullptr) {
            ++connected;
            first = k;
        }
    }
    // Written as a negated comparison so that a NaN opacity also takes the direct pass.
    if (!(opacity > 0.0f) || connected == 0) {
        drawDirectColorMapPass(*source, *shaders_, blendMode());
        return;
    }
    // The local shared pointers keep the textures alive while the scope and the draw work with raw
    // pointers.
    const std::shared_ptr<Ky::Texture> image = source->texture();
    // One or two connected maps are treated alike: only the lowest connected one is used, through
    // the value file.
    if (connected < 3) {
        const std::shared_ptr<Ky::Texture> map = mapSource(first)->texture();
        MappedPassScope scope(image.get());
        scope.bindMap(1, GL_TEXTURE_1D, map.get());
        applyPostBlendMode(blendMode());
        const auto domain = colorMapDomain(map.get());
        const ColorMapProgram& program = shaders_->mapping(valueFile, opacity);
        glStateCache.useProgram(program.program->id());
        glUniform2f(program.uniforms[0], domain[0], domain[1]);
        setOpacity(program, 1, opacity);
        Util::drawFullScreenQuad();
        return;
    }
    const std::shared_ptr<Ky::Texture> textures[3] = {
        mapSource(0)->texture(), mapSource(1)->texture(), mapSource(2)->texture()};
    MappedPassScope scope(image.get());
    float range[3];
    float offset[3];
    // Map k goes to unit k + 1, and its domain pair is split over element k of two vectors, so
    // that one vec3 holds the three ranges and another the three offsets.
    for (std::uint32_t k = 0; k < 3; ++k) {
        scope.bindMap(k + 1, GL_TEXTURE_1D, textures[k].get());
        const auto domain = colorMapDomain(textures[k].get());
        range[k] = domain[0];
        offset[k] = domain[1];
    }
    applyPostBlendMode(blendMode());
    const ColorMapProgram& program = shaders_->mapping(componentFile, opacity);
    glStateCache.useProgram(program.program->id());
    glUniform3fv(program.uniforms[0], 1, range);
    glUniform3fv(program.uniforms[1], 1, offset);
    setOpacity(program, 2, opacity);
    Util::drawFullScreenQuad();
}

PostColorMap3dNode::PostColorMap3dNode() {
    typedInput<ColorMapNodeSlots::maps>()->configure("", 1, 1, 1);
    typedInput<ColorMapNodeSlots::matrix>()->configure("", 0, 1, 0);
}

void PostColorMap3dNode::init() {
    static std::weak_ptr<ColorMapShaders> shared;
    shaders_ =
        acquireColorMapShaders(shared, threeDimensionalFiles, std::size(threeDimensionalFiles));
}

void PostColorMap3dNode::render() {
    Texture2dSource* source = image();
    if (source == nullptr)
        return;
    const float opacity = this->opacity();
    const BlendEnableScope blendEnable = keepBlendEnable();
    Texture3dSource* mapNode = mapSource(0);
    // The map is required, whereas the matrix is optional and only changes which file is used
    // below.
    if (!(opacity > 0.0f) || mapNode == nullptr) {
        drawDirectColorMapPass(*source, *shaders_, blendMode());
        return;
    }
    auto& matrixInput = *typedInput<ColorMapNodeSlots::matrix>();
    // The input may have no sink at all, so the count is checked before sink 0 is touched.
    MatrixSource* matrix =
        matrixInput.sinkCount() > 0 ? matrixInput.typedSink(0).typedSource() : nullptr;
    const std::shared_ptr<Ky::Texture> image = source->texture();
    const std::shared_ptr<Ky::Texture> map = mapNode->texture();
    MappedPassScope scope(image.get());
    scope.bindMap(1, GL_TEXTURE_3D, map.get());
    applyPostBlendMode(blendMode());
    const auto domain = colorMapDomain(map.get());
    if (matrix == nullptr) {
        const ColorMapProgram& program = shaders_->mapping(cubeFile, opacity);
        glStateCache.useProgram(program.program->id());
        glUniform2f(program.uniforms[0], domain[0], domain[1]);
        setOpacity(program, 1, opacity);
    } else {
        // Starts as the identity so that the matrix source is handed initialised storage.
        Matrix4 transform = identityMatrix4;
        matrix->transform(transform.data());
        const float s = domain[0];
        const float d = domain[1];
        // Column-major, as GL_FALSE below tells GL: s on the diagonal scales and d in the last
        // column shifts. With s = 0.5 and d = 0.25, a component of 1 becomes 0.75.
        const Matrix4 toDomain = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, d, d, d, 1};
        // Folding the domain into the matrix is why the matrix file lists no "domain" uniform. The
        // argument order matters, as matrix products do not commute in general.
        const Matrix4 combined = product(transform, toDomain);
        const ColorMapProgram& program = shaders_->mapping(matrixFile, opacity);
        glStateCache.useProgram(program.program->id());
        glUniformMatrix4fv(program.uniforms[0], 1, GL_FALSE, combined.data());
        setOpacity(program, 1, opacity);
    }
    Util::drawFullScreenQuad();
}

void RadialColorMap1dNode::init() {
    static std::weak_ptr<ColorMapShaders> shared;
    shaders_ = acquireColorMapShaders(shared, radialOneDimensionalFiles,
                                      std::size(radialOneDimensionalFiles));
}

void RadialColorMap1dNode::render() {
    Texture2dSource* source = image();
    if (source == nullptr)
        return;
    std::shared_ptr<Ky::Texture> inner;
    std::shared_ptr<Ky::Texture> outer;
    if (Texture1dSource* first = mapSource(0)) {
        inner = first->texture();
        // The second map's texture is requested only once the first proves usable, as the mapped
        // pass needs both.
        if (usable(inner)) {
            if (Texture1dSource* second = mapSource(1))
                outer = second->texture();
        }
    }
    // usable() also rejects null, so this covers missing sources as well as textures without a GL
    // name.
    if (!(opacity() > 0.0f) || !usable(inner) || !usable(outer)) {
        // The radial nodes apply no blend mode: -1 stands in its place here, and drawMapped()
        // leaves blending as it finds it.
        drawDirectColorMapPass(*source, *shaders_, -1);
        return;
    }
    const std::shared_ptr<Ky::Texture> image = source->texture();
    drawMapped(image.get(), inner.get(), outer.get(), GL_TEXTURE_1D);
}

void RadialColorMap3dNode::init() {
    static std::weak_ptr<ColorMapShaders> shared;
    shaders_ = acquireColorMapShaders(shared, radialThreeDimensionalFiles,
                                      std::size(radialThreeDimensionalFiles));
}

void RadialColorMap3dNode::render() {
    Texture2dSource* source = image();
    if (source == nullptr)
        return;
    Texture3dSource* first = mapSource(0);
    Texture3dSource* second = mapSource(1);
    // The choice rests on the sources alone; their textures are requested only once the mapped
    // pass is certain.
    if (!(opacity() > 0.0f) || first == nullptr || second == nullptr) {
        drawDirectColorMapPass(*source, *shaders_, -1);
        return;
    }
    const std::shared_ptr<Ky::Texture> image = source->texture();
    const std::shared_ptr<Ky::Texture> inner = first->texture();
    const std::shared_ptr<Ky::Texture> outer = second->texture();
    drawMapped(image.get(), inner.get(), outer.get(), GL_TEXTURE_3D);
}

// The template members are defined in this source file, so other units can link only to the
// instantiations listed here. A node class with a different input list needs its own line.
template class PostColorMapNode<InputTypes<Texture2dSink, Texture1dSink>>;
template class PostColorMapNode<
    InputTypes<Texture2dSink, Texture3dSink, SinkImpl<StreamType_matrix, MatrixSource>>>;
template class RadialColorMapNode<Texture1dSink>;
template class RadialColorMapNode<Texture3dSink>;

void registerPostColorMap1dNode(NodeRegistry& registry) {
    registerNodeClasses<PostColorMap1dNode>(registry);
}

void registerPostColorMap3dNode(NodeRegistry& registry) {
    registerNodeClasses<PostColorMap3dNode>(registry);
}

void registerRadialColorMap1dNode(NodeRegistry& registry) {
    registerNodeClasses<RadialColorMap1dNode>(registry);
}

void registerRadialColorMap3dNode(NodeRegistry& registry) {
    registerNodeClasses<RadialColorMap3dNode>(registry);
}

} // namespace Kyed::Effect
