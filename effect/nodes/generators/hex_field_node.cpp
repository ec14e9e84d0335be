#include "effect/nodes/generators/hex_field_node.h"

#include "base/data_bank.h"
#include "base/demo_reader.h"
#include "base/log.h"
#include "effect/core/graph/node_registration.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/math/matrix4.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/scene/render_statics.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/util/clip_volume.h"
#include "effect/core/util/scoped_gl_state.h"
#include "effect/core/util/texture_bindings_guard.h"
#include "effect/core/util/texture_format_choice.h"
#include "effect/nodes/generators/hex_field_providers.h"
#include "effect/shader/bank_codes.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/hw_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/objects/texture_formats.h"
#include "gfx/shaders/program.h"
#include "gfx/shaders/shader_patch.h"
#include "gfx/state/color_mask_guard.h"
#include "gfx/state/gl_state_cache.h"
#include "gfx/state/gl_state_savers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>

namespace Kyed::Effect {

namespace {

const EnumChoice layouts[] = {{0, ""}, {1, ""}, {0, nullptr}};
const EnumChoice shapes[] = {{0, ""}, {1, ""}, {2, ""}, {3, ""}, {0, nullptr}};

constexpr const char* patchFile = "patch/hexfield.glsl";
constexpr const char* columnAttribute = "a_vertex_scale";
constexpr const char* mapAttribute = "a_tex_out_in";

// The defaults of the float props, by dynamic slot (the enumerations and the colour hold 0).
constexpr float floatDefaults[HexFieldNodeSlots::unused + 1] = {
    0, 0, 0.65f, 0.001f, 0.6f, 0, 1.0f, 0.5f, 1.0f, 32.0f, 1.0f, 5.0f, 1.0f};

void readHexFieldProp(StaticProperty& property, DemoReader& reader) {
    property.read(reader);
    reader.check();
}

struct DroppedTag {};

// A compatibility context draws arrays only while attribute 0 (or the fixed vertex array) is on:
// the attribute every draw supplies is linked to location 0. Whether the program was linked
// again.
bool pinToLocationZero(Ky::Program& program, const char* attribute) {
    if (program.attribLocation(attribute, false) <= 0)
        return false;
    program.bindAttribLocation(0, attribute);
    program.link();
    return true;
}

// Restores the state's model-view when the draw ends, however it ends.
class ModelviewScope {
public:
    explicit ModelviewScope(SceneState& state) : state_(state) {
        std::copy(state.modelview, state.modelview + 16, saved_);
    }
    ~ModelviewScope() { std::copy(saved_, saved_ + 16, state_.modelview); }
    ModelviewScope(const ModelviewScope&) = delete;
    ModelviewScope& operator=(const ModelviewScope&) = delete;

private:
    SceneState& state_;
    float saved_[16];
};

// A texture that the map passes read and write: one texel per column, nearest, clamped.
std::shared_ptr<Ky::Texture> mapTexture(std::uint32_t format, const HexField::Grid& grid) {
    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.minFilter = GL_NEAREST;
    params.magFilter = GL_NEAREST;
    params.wrapS = GL_CLAMP_TO_EDGE;
    params.wrapT = GL_CLAMP_TO_EDGE;
    params.srgb = false;
    return Ky::Texture::create2d(format, grid.columns, grid.rows, params, false);
}

// A frame buffer drawing into the texture; throws "hexfield: <name>: " and the status when it is
// not complete.
std::shared_ptr<Ky::FrameBuffer> mapFrameBuffer(const std::shared_ptr<Ky::Texture>& texture,
                                                const char* name) {
    std::shared_ptr<Ky::FrameBuffer> made = Ky::FrameBuffer::create();
    std::uint32_t status = 0;
    if (made && texture) {
        made->attachColorTexture(0, texture, 0, 0);
        status = made->status();
    }
    if (!made || !texture || !made->isComplete())
        throw std::runtime_error(std::string("hexfield: ") + name + ": " +
                                 Ky::FrameBuffer::statusText(status));
    return made;
}

} // namespace

// The two programs of the map passes.
struct HexFieldNode::MapPrograms {
    std::shared_ptr<Ky::Program> color;
    std::shared_ptr<Ky::Program> height;
    std::int32_t colorInput = -1;
    std::int32_t heightInput = -1;
    std::int32_t time = -1;
    std::int32_t acceleration = -1;
};

HexFieldNode::HexFieldNode() {
    typedInput<HexFieldNodeSlots::images>()->configure("", 2, 2, 2);
    staticSetting<HexFieldNodeSlots::layout>().init("", layouts, HexField::Staggered);
    staticSetting<HexFieldNodeSlots::frameWidth>().init("", 0.0f);
    setting<HexFieldNodeSlots::colorShape>().init("", shapes, 0);
    setting<HexFieldNodeSlots::depthShape>().init("", shapes, 2);
    setting<HexFieldNodeSlots::frontColor>().init("", Hsv{0, 0, 0.015f});
    for (std::uint32_t slot = HexFieldNodeSlots::sideHeight; slot <= HexFieldNodeSlots::unused;
         ++slot) {
        if (slot != HexFieldNodeSlots::frontColor)
            static_cast<FloatPropBase&>(*dynamicProp(slot)).init("", floatDefaults[slot]);
    }
}

HexFieldNode::~HexFieldNode() = default;

void HexFieldNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= currentVersion) {
        HexFieldNodeBase::readProps(reader, version);
        return;
    }
    readHexFieldProp(staticSetting<HexFieldNodeSlots::layout>(), reader);
    if (version >= 4) {
        readHexFieldProp(setting<HexFieldNodeSlots::colorShape>(), reader);
        readHexFieldProp(setting<HexFieldNodeSlots::depthShape>(), reader);
    }
    readHexFieldProp(setting<HexFieldNodeSlots::sideHeight>(), reader);
    if (version == 2 || version == 3) {
        BoolPropImpl<Kyen::Unique<0, DroppedTag>> dropped;
        readHexFieldProp(dropped, reader);
        if (version == 3)
            readHexFieldProp(dropped, reader);
    }
    readHexFieldProp(setting<HexFieldNodeSlots::bevelRise>(), reader);
    readHexFieldProp(setting<HexFieldNodeSlots::bevelInset>(), reader);
    if (version <= 4) {
        IntPropImpl<Kyen::Unique<1, DroppedTag>> dropped;
        readHexFieldProp(dropped, reader);
        readHexFieldProp(dropped, reader);
    }
    for (const HexFieldNodeSlots::DynamicProps slot :
         {HexFieldNodeSlots::frontColor, HexFieldNodeSlots::colorMix, HexFieldNodeSlots::emission})
        readHexFieldProp(*dynamicProp(slot), reader);
    if (version != 0) {
        readHexFieldProp(setting<HexFieldNodeSlots::specular>(), reader);
        readHexFieldProp(setting<HexFieldNodeSlots::shininess>(), reader);
    }
    for (const HexFieldNodeSlots::DynamicProps slot :
         {HexFieldNodeSlots::columnHeight, HexFieldNodeSlots::acceleration,
          HexFieldNodeSlots::unused})
        readHexFieldProp(*dynamicProp(slot), reader);
}

void HexFieldNode::init() {
    maps_ = std::make_unique<MapPrograms>();
    DataBank bank(nullptr, 0);
    patch_.load(patchFile, bank);
    patch_.name = patchFile;
    patch_.time = bank.modifiedTime(patchFile);
    maps_->color = Ky::Program::load("hexfield-color.mf", true, true, bank);
    maps_->height = Ky::Program::load("hexfield-depth.mf", true, true, bank);
    for (const auto* program : {&maps_->color, &maps_->height}) {
        if (*program)
            pinToLocationZero(**program, mapAttribute);
    }
    if (maps_->color) {
        const Util::ScopedProgram current(maps_->color->id());
        glUniform1i(maps_->color->uniformLocation("texture", false), 0);
        maps_->colorInput = maps_->color->attribLocation(mapAttribute, false);
    }
    if (maps_->height) {
        const Util::ScopedProgram current(maps_->height->id());
        glUniform1i(maps_->height->uniformLocation("tex_in", false), 0);
        glUniform1i(maps_->height->uniformLocation("tex_out", false), 1);
        maps_->heightInput = maps_->height->attribLocation(mapAttribute, false);
        maps_->time = maps_->height->uniformLocation("time", false);
        maps_->acceleration = maps_->height->uniformLocation("acceleration", false);
    }
}

void HexFieldNode::dropField() {
    geometry_.reset();
    colorFrameBuffer_.reset();
    heightFrameBuffers_ = {};
    colorMap_.reset();
    heights_ = {};
}

void HexFieldNode::releaseResources() {
    dropField();
    setUpFailed_ = false;
}

void HexFieldNode::staticPropChanged(StaticProperty* property) {
    if (hasResources() && (property == staticProp(HexFieldNodeSlots::layout) ||
                           property == staticProp(HexFieldNodeSlots::frameWidth)))
        geometry_.reset();
}

void HexFieldNode::dynamicPropChanged(DynamicProperty* property) {
    if (hasResources() && (property == dynamicProp(HexFieldNodeSlots::sideHeight) ||
                           property == dynamicProp(HexFieldNodeSlots::bevelRise) ||
                           property == dynamicProp(HexFieldNodeSlots::bevelInset)))
        geometry_.reset();
}

std::int32_t HexFieldNode::layout() const {
    return typedStaticProp<HexFieldNodeSlots::layout>()->value();
}

float HexFieldNode::drawnFloat(HexFieldNodeSlots::DynamicProps slot) const {
    const float value =
        static_cast<const FloatPropBase&>(*const_cast<HexFieldNode*>(this)->dynamicProp(slot))
            .value();
    return std::isfinite(value) ? value : floatDefaults[slot];
}

float HexFieldNode::drawnFrameWidth() const {
    const float width = typedStaticProp<HexFieldNodeSlots::frameWidth>()->value();
    return std::isfinite(width) ? std::fabs(width) : 0.0f;
}

HexField::Shape HexFieldNode::shape() const {
    return {std::clamp(drawnFloat(HexFieldNodeSlots::sideHeight), 0.0f, 1.0f),
            std::fabs(drawnFloat(HexFieldNodeSlots::bevelRise)),
            std::clamp(drawnFloat(HexFieldNodeSlots::bevelInset), 0.0f, 1.0f)};
}

Texture2dSource* HexFieldNode::imageSource(std::uint32_t sink) {
    InputImpl<Texture2dSink>& images = *typedInput<HexFieldNodeSlots::images>();
    return sink < images.sinkCount() ? images.typedSink(sink).kindSource() : nullptr;
}

std::shared_ptr<Ky::Texture> HexFieldNode::imageTexture(std::uint32_t sink) {
    Texture2dSource* source = imageSource(sink);
    std::shared_ptr<Ky::Texture> texture = source != nullptr ? source->texture() : nullptr;
    return texture && texture->id() != 0 ? texture : nullptr;
}

void HexFieldNode::usePrograms(const SceneState& state) {
    SceneStateKey key;
    key.assign(state);
    for (const KeptPrograms& kept : keptPrograms_) {
        if (kept.key == key && kept.columns.isValid() && kept.frame.isValid()) {
            programsKey_ = key;
            columns_ = kept.columns;
            frame_ = kept.frame;
            return;
        }
    }
    buildPrograms(state);
    KeptPrograms& kept = keptPrograms_[nextKept_];
    nextKept_ = (nextKept_ + 1) % keptPrograms_.size();
    kept.key = programsKey_;
    kept.columns = columns_;
    kept.frame = frame_;
}

void HexFieldNode::buildPrograms(const SceneState& state) {
    programsKey_.assign(state);
    ShaderBank::Options options(ShaderBank::Phong, 0);
    options.setFlags(ShaderBank::Options::LocalViewer | ShaderBank::Options::Diffuse |
                     ShaderBank::Options::Specular | ShaderBank::Options::ScaleNormals);
    options.setHdr((programsKey_.flags & SceneStateKey::Hdr) != 0);
    options.setFog((programsKey_.flags & SceneStateKey::Fog) != 0);
    frame_ = Util::ScenePrograms::build(options, programsKey_.lightSetup, true);

    options.setModel(ShaderBank::Gouraud);
    options.setEmission(true);
    columns_ = Util::ScenePrograms::build(options, programsKey_.lightSetup, true, &patch_);
    for (auto* program : {&columns_.main, &columns_.depth, &columns_.perspectiveVariance,
                          &columns_.orthographicVariance}) {
        if (!*program || (*program)->id() == 0)
            continue;
        Ky::Program& made = **program;
        if (pinToLocationZero(made, columnAttribute)) {
            ShaderBank::bindUniforms(made);
            ShaderBank::bindAttributes(made);
        }
        // A program of the bank's cache that another field set up already has its slots.
        if (made.uniformSlot(HexFieldCodes::columnHeight) >= 0 ||
            made.attribSlot(HexFieldCodes::vertexScale) >= 0)
            continue;
        made.addUniformSlot("column_height", HexFieldCodes::columnHeight);
        made.addUniformSlot("hex_color_mix", HexFieldCodes::colorMix);
        made.addUniformSlot("hex_color_map", HexFieldCodes::colorMap);
        made.addUniformSlot("hex_depth_map", HexFieldCodes::depthMap);
        made.addAttribSlot(columnAttribute, HexFieldCodes::vertexScale);
        made.addAttribSlot("a_tex_offset", HexFieldCodes::texOffset);
    }
}

bool HexFieldNode::setUp() {
    if (setUpFailed_)
        return false;
    clock_.setStart(RenderStatics::currentWallClock());
    ++setUps_;
    try {
        createMaps();
        buildGeometry();
    } catch (const std::runtime_error& error) {
        logMessage(error.what());
        setUpFailed_ = true;
        return false;
    }
    return geometry_ && colorFrameBuffer_;
}

void HexFieldNode::createMaps() {
    dropField();
    colorMap_ = mapTexture(Util::chooseTextureFormat(GL_SRGB), grid_);
    const std::uint32_t heightFormat = Util::chooseTextureFormat(GL_RGBA16F);
    heights_ = {mapTexture(heightFormat, grid_), mapTexture(heightFormat, grid_)};
    colorFrameBuffer_ = mapFrameBuffer(colorMap_, "fbo_color");
    heightFrameBuffers_[0] = mapFrameBuffer(heights_[0], "fbo_depth[0]");
    heightFrameBuffers_[1] = mapFrameBuffer(heights_[1], "fbo_depth[1]");

    const Util::ScopedViewport viewport({0, 0, grid_.columns, grid_.rows});
    const Util::ScopedCapability scissor(GlStateCache::Capability::ScissorTest, false);
    const ColorMaskGuard mask;
    glStateCache.setColorMask(true, true, true, true);
    const float savedClear[4] = {glStateCache.clearColor[0], glStateCache.clearColor[1],
                                 glStateCache.clearColor[2], glStateCache.clearColor[3]};
    glStateCache.setClearColor4f(0, 0, 0, 0);
    for (const auto& target : {heightFrameBuffers_[1], heightFrameBuffers_[0]}) {
        const Util::ScopedFramebuffer bound(target->id());
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glStateCache.setClearColor(savedClear);
}

void HexFieldNode::buildGeometry() {
    geometry_.reset();
    instances_ = HexField::instanceCount(layout(), grid_);
    const std::uint64_t floats = HexField::bufferFloats(instances_, grid_);
    std::shared_ptr<Ky::HwBuffer> made = Ky::HwBuffer::create(GL_ARRAY_BUFFER);
    if (!made)
        return;
    made->setData(floats * sizeof(float), nullptr, GL_STATIC_DRAW);
    {
        const Ky::BufferMapping mapping(made, 0, floats * sizeof(float),
                                        GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
        if (mapping.data() == nullptr)
            return;
        HexField::writeGeometry(static_cast<float*>(mapping.data()), layout(), grid_, shape(),
                                drawnFrameWidth());
    }
    geometry_ = std::move(made);
}

HexFieldMaterial HexFieldNode::material() {
    HexFieldMaterial made;
    made.colorMap = colorMap_;
    made.heights = heights_[0];
    const Kyen::Rgba front = setting<HexFieldNodeSlots::frontColor>().outputRgba();
    made.frontColor = {front.r, front.g, front.b, 1.0f};
    made.specular = std::fabs(drawnFloat(HexFieldNodeSlots::specular));
    made.shininess = std::fabs(drawnFloat(HexFieldNodeSlots::shininess));
    made.columnHeight = std::fabs(drawnFloat(HexFieldNodeSlots::columnHeight));
    made.colorMix = std::fabs(drawnFloat(HexFieldNodeSlots::colorMix));
    made.emission = std::fabs(drawnFloat(HexFieldNodeSlots::emission));
    return made;
}

void HexFieldNode::drawScene(SceneState& state) {
    if (programsKey_.differs(state) || !columns_.isValid() || !frame_.isValid())
        usePrograms(state);
    if ((state.mode & SceneState::InitPass) != 0)
        return;
    const std::shared_ptr<Ky::Program>& columns = columns_.select(state);
    const std::shared_ptr<Ky::Program>& frame = frame_.select(state);
    if (!columns || columns->id() == 0 || !frame || frame->id() == 0)
        return;

    std::shared_ptr<Ky::Texture> colors;
    std::shared_ptr<Ky::Texture> heights;
    {
        // A source that renders its texture when asked (a frame-buffer target) draws with the
        // fixed-function matrices in force: not with the scene's.
        const Util::PushedMatrices plainMatrices;
        colors = imageTexture(0);
        heights = imageTexture(1);
    }
    const HexField::Grid wanted =
        colors ? HexField::gridForImage(colors->width(), colors->height(), layout())
               : HexField::laidOut(grid_, layout());
    const bool resized = wanted != grid_;
    if (resized) {
        grid_ = wanted;
        setUpFailed_ = false;
    }
    if (!grid_.drawable())
        return;
    if ((resized || !geometry_ || !colorFrameBuffer_) && !setUp())
        return;
    if (!geometry_ || !colorFrameBuffer_)
        return;

    const ModelviewScope savedModelview(state);
    const float s = HexField::unitScale(grid_);
    multiplyRight(state.modelview,
                  translationMatrix(-float(grid_.columns) * s, -float(grid_.rows) * s, 0));
    const HexFieldMaterial values = material();
    const float low[4] = {0, 0, 0, 1};
    const float high[4] = {2 * float(grid_.columns) * s, 2 * float(grid_.rows) * s,
                           values.columnHeight, 1};
    const Matrix4 clip =
        product(matrixFromArray(state.projection), matrixFromArray(state.modelview));
    if (!Util::boxInClipVolume(low, high, clip.data()))
        return;

    const BufferBindingGuard arrayBuffer(geometry_);
    if (resized || !isEvaluated()) {
        drawField(colors, heights);
        setEvaluated(true);
    }
    HexFieldMaterial drawn = values;
    drawn.heights = heights_[0];
    drawColumns(state, drawn);
    if (layout() == HexField::LargeHexagon && drawnFrameWidth() != 0)
        drawFrame(state, drawn);
}

void HexFieldNode::drawColumns(SceneState& state, const HexFieldMaterial& values) {
    const std::shared_ptr<Ky::Program>& program = columns_.select(state);
    const TextureBindingsGuard bindings;
    const VertexAttribDivisorsGuard divisors;
    const Util::ScopedCapability culling(
        GlStateCache::Capability::CullFace,
        glStateCache.isEnabled(GlStateCache::Capability::CullFace));
    HexFieldUniformProvider uniforms(&state, values);
    uniforms.applyUniforms(program);
    glStateCache.useProgram(program->id());
    const bool shadowPass =
        (state.mode & (SceneState::DepthPass | SceneState::PerspectiveVariancePass |
                       SceneState::OrthographicVariancePass)) != 0;
    const HexField::ShapeRange range =
        HexField::shapeRange(shadowPass ? setting<HexFieldNodeSlots::depthShape>().value()
                                        : setting<HexFieldNodeSlots::colorShape>().value());
    if (range.twoSided)
        glStateCache.setEnabled(GlStateCache::Capability::CullFace, false);
    HexFieldAttribProvider attributes(range.firstFloat, HexField::meshFloats);
    attributes.bindAttributes(program);
    if (instances_ > 0 && instances_ <= std::uint64_t(INT_MAX)) {
        glDrawArraysInstancedARB(GL_TRIANGLES, 0, range.vertexCount, GLsizei(instances_));
        ++columnDraws_;
    }
    if (attributes.maxLocation >= 0)
        glStateCache.disableVertexAttribArrays(0, std::uint32_t(attributes.maxLocation));
}

void HexFieldNode::drawFrame(SceneState& state, const HexFieldMaterial& values) {
    const std::shared_ptr<Ky::Program>& program = frame_.select(state);
    const TextureBindingsGuard bindings;
    const VertexAttribDivisorsGuard divisors;
    HexFieldUniformProvider uniforms(&state, values);
    uniforms.applyUniforms(program);
    glStateCache.useProgram(program->id());
    FrameAttribProvider attributes(HexField::frameStart(instances_, grid_));
    attributes.bindAttributes(program);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(HexField::frameVertices));
    if (attributes.maxLocation >= 0)
        glStateCache.disableVertexAttribArrays(0, std::uint32_t(attributes.maxLocation));
}

void HexFieldNode::drawField(const std::shared_ptr<Ky::Texture>& colors,
                             const std::shared_ptr<Ky::Texture>& heights) {
    clock_.measure(RenderStatics::currentWallClock());
    std::swap(heights_[0], heights_[1]);
    std::swap(heightFrameBuffers_[0], heightFrameBuffers_[1]);
    ++updates_;
    if (!maps_ || !maps_->color || !maps_->height || maps_->colorInput < 0 ||
        maps_->heightInput < 0)
        return;

    const TextureBindingsGuard bindings;
    const VertexAttribDivisorsGuard divisors;
    const Util::ScopedFramebuffer target(colorFrameBuffer_->id());
    const Util::ScopedViewport viewport({0, 0, grid_.columns, grid_.rows});
    const Util::ScopedCapability scissor(GlStateCache::Capability::ScissorTest, false);
    const Util::ScopedCapability culling(GlStateCache::Capability::CullFace, false);
    const Util::ScopedCapability blending(GlStateCache::Capability::Blend, false);
    const Util::ScopedCapability srgb(GlStateCache::Capability::FramebufferSrgb,
                                      Ky::isSrgbFormat(colorMap_->internalFormat()) &&
                                          hasSrgbFramebuffer());
    const ColorMaskGuard mask;
    glStateCache.setColorMask(true, true, true, true);
    const GLsizei vertices = GLsizei(4 * grid_.rows);
    const std::uintptr_t quads = HexField::rowQuadsStart(instances_) * sizeof(float);
    auto drawRows = [&](std::int32_t location) {
        const std::uint32_t at = std::uint32_t(location);
        glStateCache.setVertexAttribDivisor(at, 0);
        glStateCache.setVertexAttribArrayEnabled(at, true);
        glVertexAttribPointer(at, 3, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(quads));
        glDrawArrays(GL_QUADS, 0, vertices);
        glStateCache.disableVertexAttribArrays(at, at);
    };

    glStateCache.useProgram(maps_->color->id());
    glStateCache.setActiveTexture(0);
    glStateCache.bindTexture(GL_TEXTURE_2D, colors ? colors->id() : 0);
    drawRows(maps_->colorInput);
    glStateCache.setEnabled(GlStateCache::Capability::FramebufferSrgb, false);

    glStateCache.useProgram(maps_->height->id());
    glStateCache.bindFramebuffer(heightFrameBuffers_[0]->id());
    glStateCache.bindTexture(GL_TEXTURE_2D, heights ? heights->id() : 0);
    glStateCache.bindTextureHandleAtUnitRestoreActive(1, heights_[1]);
    glUniform1f(maps_->time, float(clock_.delta()) * 0.001f);
    glUniform1f(maps_->acceleration, std::fabs(drawnFloat(HexFieldNodeSlots::acceleration)));
    drawRows(maps_->heightInput);
}

void registerHexFieldNode(NodeRegistry& registry) {
    registerNodeClasses<HexFieldNode>(registry);
    listInEmptyCategory<HexFieldNode>(registry);
}

} // namespace Kyed::Effect
