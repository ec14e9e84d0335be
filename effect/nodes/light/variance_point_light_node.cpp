/*
 * Draws a scene's distance from a point light into a cube map and then lights the same scene with
 * that map. The map is built on activation and again when most static properties change. On each
 * draw the shared traversal calls back into renderVarianceMap, which fills, blurs and mipmaps the
 * faces, and into drawLit, which draws the input with or without the light. Both paths meet in
 * drawLit, because the faces are filled by drawing the lit scene under another view. faceMask_
 * links rebuilding, property changes and map passes: the first two set its bits, and a completed
 * face loop clears them.
 */
#include "effect/nodes/light/variance_point_light_node.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/math/cube_face_rotations.h"
#include "effect/core/math/projection_matrices.h"
#include "effect/core/math/vector_transforms.h"
#include "effect/core/properties/read_each_prop.h"
#include "effect/core/scene/light_slot_guard.h"
#include "effect/core/scene/variance_map_pass.h"
#include "effect/core/util/display_programs.h"
#include "effect/core/util/light_frustum.h"
#include "effect/core/util/map_previews.h"
#include "effect/core/util/multisampled_buffer.h"
#include "effect/core/util/scoped_gl_state.h"
#include "effect/core/util/square_textures.h"
#include "effect/core/util/target_pass.h"
#include "effect/core/util/target_size.h"
#include "effect/core/util/variance_target.h"
#include "effect/nodes/light/light_traversal.h"
#include "effect/nodes/light/older_layouts.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/render_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/shaders/program.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>
#include <string>

namespace Kyed::Effect {

namespace {

// The face view: the face's rotation times the model-view's rotation, looking from p.
Matrix4 faceView(std::uint32_t face, const float modelview[16], const Vector3& p) {
    // Zeroing elements 12 to 14 leaves a view whose translation is zero, so origin is p after
    // rotation only. Its negative becomes the new translation and p lands on the view's origin.
    // With an identity rotation and p = (0, 0, 1) the translation is (0, 0, -1), and p maps to (0,
    // 0, 0).
    Matrix4 rotation = matrixFromArray(modelview);
    rotation[12] = rotation[13] = rotation[14] = 0;
    Matrix4 view = product(cubeFaceRotation(face), rotation);
    const Vector3 origin = transformPoint(view.data(), p);
    view[12] = -origin[0];
    view[13] = -origin[1];
    view[14] = -origin[2];
    return view;
}

// The depth buffer at the depth point, and at the stencil point when it is packed with stencil.
void attachDepth(Ky::FrameBuffer& frameBuffer, const std::shared_ptr<Ky::RenderBuffer>& depth) {
    frameBuffer.attachDepthRenderBuffer(depth);
    // With the extension, attempt() creates the buffer as GL_DEPTH_STENCIL_EXT, so the same object
    // must serve both points. The test here and the one that picks the format have to agree.
    if (hasGlExtension(Ky::GlExtension::ExtPackedDepthStencil))
        frameBuffer.attachStencilRenderBuffer(depth);
}

std::uint32_t statusOf(const std::shared_ptr<Ky::FrameBuffer>& frameBuffer) {
    // A missing frame buffer gives 0, which differs from GL_FRAMEBUFFER_COMPLETE_EXT, so callers
    // handle a failed creation and an incomplete buffer in one comparison.
    return frameBuffer ? frameBuffer->status() : 0;
}

} // namespace

VariancePointLightNode::VariancePointLightNode()
    : blur_(Util::gaussianWeight, 256, GL_SRGB, false, false, false) {
    // GL_SRGB above is only a starting format: rebuildVarianceTargets() later gives blur_ the
    // internal format of the map it made. The size is likewise set again in init() from
    // blurResolution, which may have been loaded by then.
    typedInput<VariancePointLightNodeSlots::scene>()->configure("", 1, 1, 1);
    typedStaticProp<VariancePointLightNodeSlots::mapSize>()->init("", 1, 2048, 512);
    typedStaticProp<VariancePointLightNodeSlots::samples>()->init("", 0, 32, 0);
    typedStaticProp<VariancePointLightNodeSlots::mapFilter>()->init("", varianceMapFilterChoices,
                                                                    defaultVarianceMapFilter);
    typedStaticProp<VariancePointLightNodeSlots::anisotropy>()->init(
        "", 1.0f, varianceAnisotropyMaximum(), 4.0f);
    typedStaticProp<VariancePointLightNodeSlots::blurResolution>()->init("", 16, 2048, 256);
    typedStaticProp<VariancePointLightNodeSlots::blurKind>()->init("", varianceBlurKindChoices, 0);
    typedStaticProp<VariancePointLightNodeSlots::prepareBoth>()->init("", false);
    typedDynamicProp<VariancePointLightNodeSlots::color>()->init("", white);
    typedDynamicProp<VariancePointLightNodeSlots::position>()->init("", {0, 0, 1});
    typedDynamicProp<VariancePointLightNodeSlots::energy>()->init("", 0, FLT_MAX, 1);
    typedDynamicProp<VariancePointLightNodeSlots::distance>()->init("", 0.01f, FLT_MAX, 1);
    typedDynamicProp<VariancePointLightNodeSlots::linearAttenuation>()->init("", 0, FLT_MAX, 0);
    typedDynamicProp<VariancePointLightNodeSlots::quadraticAttenuation>()->init("", 0, FLT_MAX, 0);
    typedDynamicProp<VariancePointLightNodeSlots::nearPlane>()->init("", 0.5f);
    typedDynamicProp<VariancePointLightNodeSlots::farPlane>()->init("", 100.0f);
    typedDynamicProp<VariancePointLightNodeSlots::blurRadius>()->init("", 0, 16, 0);
    typedDynamicProp<VariancePointLightNodeSlots::blurInterval>()->init("", 1, 1023, 1);
    // Relies on the six switches being consecutive in DynamicProps, as do readProps,
    // dynamicPropChanged and renderVarianceMap, which reach a face's switch as freezePositiveX +
    // face.
    for (std::uint32_t i = VariancePointLightNodeSlots::freezePositiveX;
         i <= VariancePointLightNodeSlots::freezeNegativeZ; ++i)
        dynamic_cast<IntPropBase&>(*dynamicProp(i)).init("", 0);
    typedDynamicProp<VariancePointLightNodeSlots::minVariance>()->init("", 0.0f, 0.99f, 0.01f);
    typedDynamicProp<VariancePointLightNodeSlots::minPMax>()->init("", 0.0f, 0.99f, 0.1f);
}

void VariancePointLightNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= currentFormatVersion) {
        NodeImpl::readProps(reader, version);
        return;
    }
    // Older layouts are read strictly in their stored order, which differs from the slot order:
    // minVariance and minPMax, now dynamic, come here between the static properties. Reordering
    // this list would shift every value read after it.
    readEachProp(reader, {staticProp(VariancePointLightNodeSlots::mapSize),
                          staticProp(VariancePointLightNodeSlots::samples),
                          staticProp(VariancePointLightNodeSlots::mapFilter),
                          staticProp(VariancePointLightNodeSlots::anisotropy),
                          dynamicProp(VariancePointLightNodeSlots::minVariance),
                          dynamicProp(VariancePointLightNodeSlots::minPMax),
                          staticProp(VariancePointLightNodeSlots::blurResolution),
                          staticProp(VariancePointLightNodeSlots::blurKind)});
    if (version == 3)
        readEachProp(reader, {staticProp(VariancePointLightNodeSlots::prepareBoth)});
    // Version 0 reads slots 1 to 9, version 1 slots 0 to 9, and versions 2 and 3 slots 0 to 15.
    // The loop therefore depends on the numeric order of DynamicProps, and a slot inserted among
    // these would break old data.
    const std::uint32_t last = version >= 2 ? VariancePointLightNodeSlots::freezeNegativeZ
                                            : VariancePointLightNodeSlots::blurInterval;
    for (std::uint32_t i = version >= 1 ? VariancePointLightNodeSlots::color
                                        : VariancePointLightNodeSlots::position;
         i <= last; ++i)
        readEachProp(reader, {dynamicProp(i)});
}

std::int32_t VariancePointLightNode::createBlock(std::uint32_t storedIndex, std::uint16_t version,
                                                 std::unique_ptr<TimeBlock>& block) {
    // Each list names, in stored order, the present slots of that version's dynamic properties.
    // Version 0 had no colour, so its index 0 stands for slot 1, position. The lists must match
    // the ranges that readProps() walks; minVariance and minPMax (16 and 17) appear in none, as
    // the older layouts keep them outside the dynamic group.
    std::uint32_t index = storedIndex;
    if (version == 0)
        index = currentPropIndex(storedIndex, {1, 2, 3, 4, 5, 6, 7, 8, 9}, dynamicPropCount());
    else if (version == 1)
        index = currentPropIndex(storedIndex, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, dynamicPropCount());
    else if (version < currentFormatVersion)
        index =
            currentPropIndex(storedIndex, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                             dynamicPropCount());
    return NodeImpl::createBlock(index, version, block);
}

SceneSource* VariancePointLightNode::scene() const {
    auto& input = *typedInput<VariancePointLightNodeSlots::scene>();
    return input.sinkCount() > 0 ? input.typedSink(0).typedSource() : nullptr;
}

bool VariancePointLightNode::hasMap() const {
    // Looking at face 0 is enough once a rebuild has ended, because rebuildVarianceTargets()
    // either completes all six faces or drops them all.
    return light_.map() && light_.map()->id() != 0 && faces_[0];
}

float VariancePointLightNode::clearValue() const {
    // 45 is half of the 90-degree field of view and 1 the aspect, so the corner lies as far
    // sideways and upwards as it lies ahead. For far = 100 that is sqrt(3 * 100 * 100), about
    // 173.2. No point inside a face's frustum is farther away, so an empty texel reads as the
    // farthest distance.
    return Util::frustumCornerDistance(
        typedDynamicProp<VariancePointLightNodeSlots::farPlane>()->value(), 45, 1);
}

void VariancePointLightNode::copyTuning() {
    // Neither value affects the map's storage. drawScene() copies them again at each draw, so a
    // change needs no rebuild.
    light_.setMinVariance(typedDynamicProp<VariancePointLightNodeSlots::minVariance>()->value());
    light_.setMinPMax(typedDynamicProp<VariancePointLightNodeSlots::minPMax>()->value());
}

void VariancePointLightNode::init() {
    Util::setBlurWeights(blur_, typedStaticProp<VariancePointLightNodeSlots::blurKind>()->value());
    blur_.setCube(true);
    blur_.setSize(typedStaticProp<VariancePointLightNodeSlots::blurResolution>()->value());
    blur_.selectShaders();
    display_ = Util::varianceDisplayCubeProgram();
    copyTuning();
}

void VariancePointLightNode::dropBlurTargets() {
    for (auto& frameBuffer : blurFaces_)
        frameBuffer.reset();
    blurSource_.reset();
}

void VariancePointLightNode::dropTargets() {
    for (auto& frameBuffer : faces_)
        frameBuffer.reset();
    dropBlurTargets();
    multisampled_.reset();
    depth_.reset();
    // Emptying the light's slot makes hasMap() false, after which drawLit() draws the scene unlit
    // outside an init pass.
    light_.mapSlot().reset();
}

std::uint32_t VariancePointLightNode::attempt(std::uint32_t format) {
    const std::int32_t size = typedStaticProp<VariancePointLightNodeSlots::mapSize>()->value();
    // The edge has to suit both the cube texture and the render buffers, hence the smaller of the
    // two. A mapSize of 600 becomes 512 where the driver allows it.
    const std::int32_t side = std::min(Util::cubeMapSide(size), Util::renderTargetSide(size));
    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.minFilter =
        std::uint32_t(typedStaticProp<VariancePointLightNodeSlots::mapFilter>()->value());
    params.magFilter = GL_LINEAR;
    params.wrapS = GL_CLAMP_TO_EDGE;
    params.wrapT = GL_CLAMP_TO_EDGE;
    params.maxAnisotropy = typedStaticProp<VariancePointLightNodeSlots::anisotropy>()->value();
    light_.mapSlot() = Ky::Texture::createCube(format, side, side, params, true);
    if (!light_.map())
        return 0;
    const std::shared_ptr<Ky::RenderBuffer> colour = Util::multisampledRenderBuffer(
        format, side, side, typedStaticProp<VariancePointLightNodeSlots::samples>()->value());
    // Takes the count the colour buffer really has, which may differ from the requested one, since
    // the depth buffer attached beside it must have a matching sample count. Without a colour
    // buffer it is 0 and the depth buffer is single-sampled.
    const std::int32_t samples = colour ? colour->samples() : 0;
    depth_ = Ky::RenderBuffer::create(hasGlExtension(Ky::GlExtension::ExtPackedDepthStencil)
                                          ? GL_DEPTH_STENCIL_EXT
                                          : GL_DEPTH_COMPONENT,
                                      side, side, samples);
    for (std::uint32_t face = 0; face < faceCount; ++face) {
        faces_[face] = Ky::FrameBuffer::create();
        if (!faces_[face])
            return 0;
        faces_[face]->attachColorCubeFace(0, light_.map(), GL_TEXTURE_CUBE_MAP_POSITIVE_X + face,
                                          0);
        // A multisampled depth buffer can't be combined with the single-sampled cube face. In that
        // case the faces are only resolve destinations and need no depth; otherwise all six share
        // depth_, which works because they are drawn one after another.
        if (samples == 0)
            attachDepth(*faces_[face], depth_);
        const std::uint32_t status = statusOf(faces_[face]);
        // Leaves the objects made so far in the members; the caller has to call dropTargets()
        // before trying another format.
        if (status != GL_FRAMEBUFFER_COMPLETE_EXT)
            return status;
    }
    if (colour) {
        multisampled_ = Ky::FrameBuffer::create();
        if (!multisampled_)
            return 0;
        multisampled_->attachColorRenderBuffer(0, colour);
        attachDepth(*multisampled_, depth_);
        return statusOf(multisampled_);
    }
    return GL_FRAMEBUFFER_COMPLETE_EXT;
}

void VariancePointLightNode::rebuildVarianceTargets() {
    const Util::ScopedFramebuffer keepBinding(glStateCache.drawFramebuffer);
    dropTargets();
    try {
        // The format list ends with 0. A failed format is dropped whole before the next is tried,
        // and format[1] == 0 marks the last candidate, whose status goes into the exception.
        for (const std::uint32_t* format = Util::defaultVarianceFormats; *format != 0; ++format) {
            const std::uint32_t status = attempt(*format);
            if (status == GL_FRAMEBUFFER_COMPLETE_EXT)
                break;
            dropTargets();
            if (format[1] == 0) {
                throw std::runtime_error(std::string("variance: ") +
                                         Ky::FrameBuffer::statusText(status));
            }
        }
        // Must follow the loop: the blur source copies the map's size and format and may share
        // depth_. A failure here also ends in the catch below, so the node keeps no half-built
        // set.
        if (typedDynamicProp<VariancePointLightNodeSlots::blurRadius>()->value() > 0)
            rebuildBlurTargets();
    } catch (...) {
        dropTargets();
        throw;
    }
    blur_.setFormat(light_.map()->internalFormat());
    faceMask_ = allFaces;
}

void VariancePointLightNode::rebuildBlurTargets() {
    const Util::ScopedFramebuffer keepBinding(glStateCache.drawFramebuffer);
    dropBlurTargets();
    blurSource_ =
        Util::makeSquareTextureCube(light_.map()->width(), light_.map()->internalFormat());
    for (std::uint32_t face = 0; face < faceCount; ++face) {
        blurFaces_[face] = Ky::FrameBuffer::create();
        if (blurFaces_[face]) {
            blurFaces_[face]->attachColorCubeFace(0, blurSource_,
                                                  GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0);
            // depth_ is multisampled whenever multisampled_ exists and would make this
            // single-sampled frame buffer incomplete.
            if (!multisampled_)
                attachDepth(*blurFaces_[face], depth_);
        }
        const std::uint32_t status = statusOf(blurFaces_[face]);
        if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
            // Only the blur targets go here. When renderVarianceMap() is the caller the map
            // survives, and the next pass with a positive radius tries again;
            // rebuildVarianceTargets() drops the map as well.
            dropBlurTargets();
            throw std::runtime_error(std::string("variance: ") +
                                     Ky::FrameBuffer::statusText(status));
        }
    }
    // Faces that stay frozen would otherwise be blurred from an empty source.
    faceMask_ = allFaces;
}

void VariancePointLightNode::createResources() {
    rebuildVarianceTargets();
    // The blur's own targets are made only when there is something to blur, and after the rebuild,
    // which has set their format. A radius raised later is handled in renderVarianceMap().
    if (blurSource_)
        blur_.ensureTargets();
}

void VariancePointLightNode::releaseResources() {
    dropTargets();
    blur_.releaseTargets();
}

void VariancePointLightNode::staticPropChanged(StaticProperty* property) {
    if (property == staticProp(VariancePointLightNodeSlots::blurKind))
        Util::setBlurWeights(blur_,
                             typedStaticProp<VariancePointLightNodeSlots::blurKind>()->value());
    else if (property == staticProp(VariancePointLightNodeSlots::blurResolution))
        blur_.setSize(typedStaticProp<VariancePointLightNodeSlots::blurResolution>()->value());
    else if (hasResources())
        rebuildVarianceTargets();
}

void VariancePointLightNode::dynamicPropChanged(DynamicProperty* property) {
    for (std::uint32_t face = 0; face < faceCount; ++face) {
        // Slot 13, freezeNegativeY, is face 3 and sets bit 0x08. Going from one non-zero value to
        // another, such as 1 to 2, therefore draws a frozen face once more.
        if (property == dynamicProp(VariancePointLightNodeSlots::freezePositiveX + face))
            faceMask_ = std::uint8_t(faceMask_ | (1u << face));
    }
}

void VariancePointLightNode::render() {
    if (light_.map() && light_.map()->id() != 0)
        Util::drawVarianceCubeMap(light_.map(), display_, clearValue());
}

void VariancePointLightNode::drawScene(SceneState& state) {
    copyTuning();
    drawShadowLightTraversal(
        *this, state, typedStaticProp<VariancePointLightNodeSlots::prepareBoth>()->value(),
        typedDynamicProp<VariancePointLightNodeSlots::energy>()->value(),
        [&](bool lit) { drawLit(state, lit); }, [] {}, [&] { renderVarianceMap(state); });
}

void VariancePointLightNode::drawLit(SceneState& state, bool lit) {
    SceneSource* input = scene();
    if (input == nullptr)
        return;
    // An init pass places the light even before a map exists; any other pass without a map falls
    // back to the plain scene.
    if (!lit || !(hasMap() || (state.mode & SceneState::InitPass) != 0)) {
        input->drawScene(state);
        return;
    }
    drawWithLight(
        *input, state, light_, {ShaderBank::LightDesc::Point, ShaderBank::LightDesc::Variance, 0},
        [&] {
            // Uses the model-view current at this draw, so the light moves with the
            // transformations above the node.
            light_.setPosition(eyeSpacePosition(
                state.modelview,
                typedDynamicProp<VariancePointLightNodeSlots::position>()->value()));
            light_.setColor(typedDynamicProp<VariancePointLightNodeSlots::color>()->outputRgba());
            light_.setEnergy(typedDynamicProp<VariancePointLightNodeSlots::energy>()->value());
            light_.setLinearAttenuation(
                typedDynamicProp<VariancePointLightNodeSlots::linearAttenuation>()->value());
            light_.setQuadraticAttenuation(
                typedDynamicProp<VariancePointLightNodeSlots::quadraticAttenuation>()->value());
            light_.setDistance(typedDynamicProp<VariancePointLightNodeSlots::distance>()->value());
        });
}

void VariancePointLightNode::renderFace(SceneState& state, std::uint32_t face) {
    // With blurring on, the scene goes into the blur source and the blur later writes the real
    // face. With multisampling, the scene goes first into the one shared buffer and is then
    // resolved into whichever target was chosen.
    const std::shared_ptr<Ky::FrameBuffer>& target = blurSource_ ? blurFaces_[face] : faces_[face];
    glStateCache.bindFramebuffer(multisampled_ ? multisampled_->id() : target->id());
    const std::int32_t side = light_.map()->width();
    {
        // Six square 90-degree views cover all directions without gaps. The block ends the life of
        // draw before the resolve, and before the next face reads state.modelview.
        const VarianceMapDraw draw(
            state, {side, clearValue(),
                    perspectiveMatrix(
                        90, 1, typedDynamicProp<VariancePointLightNodeSlots::nearPlane>()->value(),
                        typedDynamicProp<VariancePointLightNodeSlots::farPlane>()->value()),
                    faceView(face, state.modelview,
                             typedDynamicProp<VariancePointLightNodeSlots::position>()->value()),
                    SceneState::PerspectiveVariancePass, false});
        drawLit(state, true);
    }
    if (multisampled_)
        resolveColour(*multisampled_, *target, side, side);
}

void VariancePointLightNode::renderVarianceMap(SceneState& state) {
    if (!hasMap())
        return;
    const float nearPlane = typedDynamicProp<VariancePointLightNodeSlots::nearPlane>()->value();
    const float farPlane = typedDynamicProp<VariancePointLightNodeSlots::farPlane>()->value();
    // Degenerate planes, such as near equal to far, can give infinite or NaN entries. Returning
    // here keeps the previous map and also faceMask_, so pending faces are drawn once the planes
    // are usable.
    if (!allFinite(perspectiveMatrix(90, 1, nearPlane, farPlane)) || !std::isfinite(clearValue()))
        return;
    if (typedDynamicProp<VariancePointLightNodeSlots::blurRadius>()->value() > 0) {
        // Blur targets follow the animated radius: made when it first rises above 0, released when
        // it returns to 0. This must come before the face loop, because rebuilding marks all faces
        // and chooses where renderFace() draws.
        if (!blurSource_) {
            rebuildBlurTargets();
            blur_.ensureTargets();
        }
    } else if (blurSource_) {
        dropBlurTargets();
        blur_.releaseTargets();
    }
    const std::shared_ptr<Ky::Texture>& map = light_.map();
    const TargetOutput output(glStateCache.drawFramebuffer, map->internalFormat());
    for (std::uint32_t face = 0; face < faceCount; ++face) {
        const auto& freeze = dynamic_cast<const IntPropBase&>(
            *dynamicProp(VariancePointLightNodeSlots::freezePositiveX + face));
        // With a new map the mask is 0x3F and six faces are drawn. If only the positive X switch
        // is 1, the next pass finds the mask 0 and draws the other five.
        if (freeze.value() == 0 || (faceMask_ & (1u << face)) != 0)
            renderFace(state, face);
    }
    faceMask_ = 0;
    // Blurring reads blurSource_ and writes the map, so a texture is never read while being
    // written. As the source keeps the unblurred faces, frozen ones also follow a change of radius
    // or interval, without being blurred twice.
    if (blurSource_) {
        const std::int32_t side = map->width();
        const Util::ScopedViewport area({0, 0, side, side});
        // Blending would mix the new distances with the old contents of the face instead of
        // replacing them.
        const Util::ScopedCapability noBlending(GlStateCache::Capability::Blend, false);
        for (std::uint32_t face = 0; face < faceCount; ++face) {
            glStateCache.bindFramebuffer(faces_[face]->id());
            blur_.blurCubeFace(
                blurSource_->id(), GL_TEXTURE_CUBE_MAP_POSITIVE_X + face,
                typedDynamicProp<VariancePointLightNodeSlots::blurRadius>()->value(),
                typedDynamicProp<VariancePointLightNodeSlots::blurInterval>()->value());
        }
    }
    // Comes last so that the smaller levels are made from the final, blurred level 0.
    if (refreshesMipmaps(
            std::uint32_t(typedStaticProp<VariancePointLightNodeSlots::mapFilter>()->value())))
        generateMipmaps(*map);
}

void registerVariancePointLightNode(NodeRegistry& registry) {
    registerNodeClass<VariancePointLightNode>(registry);
    listInEmptyCategory<VariancePointLightNode>(registry);
}

} // namespace Kyed::Effect
