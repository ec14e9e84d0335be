/*
 * Draws an image through a program that mixes in noise and shifts rows, using one quad with four
 * vertex attributes. init() settles the attribute and sampler bindings and stores the locations;
 * render() evaluates the inputs, has quad() compute the corner coordinates and draws. Optional
 * inputs that are not connected become a zero opacity, a zero magnitude or texture name 0, so one
 * draw path covers those cases. When neither effect is active, render() may leave the drawing to
 * the image's own source.
 */
#include "effect/nodes/post/static_node.h"

#include "base/data_bank.h"
#include "effect/core/graph/node_registration.h"
#include "effect/core/util/scoped_gl_state.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture.h"
#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_cache.h"
#include "gfx/state/gl_state_savers.h"

namespace Kyed::Effect {

namespace {

// The texture's GL name; 0 without one.
std::uint32_t nameOf(const std::shared_ptr<Ky::Texture>& texture) {
    return texture ? texture->id() : 0;
}

// x and y of m times (x, y, 0, 1).
void transformPoint(const Matrix4& m, float x, float y, float* out) {
    // The matrix is stored by columns, so elements 12 and 13 are the translation.
    out[0] = m[0] * x + m[4] * y + m[12];
    out[1] = m[1] * x + m[5] * y + m[13];
}

// Points the attribute at the client array when the program has it.
void pointAttribute(const ScopedAttribArray& array, GLint size, const float* values) {
    // Linking may drop an attribute that the shader does not use, and then there is no location to
    // point at.
    if (array.exists())
        glVertexAttribPointer(array.location(), size, GL_FLOAT, GL_FALSE, 0, values);
}

} // namespace

StaticNode::StaticNode() {
    typedInput<StaticNodeSlots::image>()->configure("", 1, 1, 1);
    typedInput<StaticNodeSlots::noise>()->configure("", 1, 1, 1);
    typedInput<StaticNodeSlots::noisePlacement>()->configure("", 1, 1, 1);
    typedInput<StaticNodeSlots::rowOffsets>()->configure("", 1, 1, 1);
    typedDynamicProp<StaticNodeSlots::noiseOpacity>()->init("", 0.0f);
    typedDynamicProp<StaticNodeSlots::noiseRange>()->init("", 1.0f);
    typedDynamicProp<StaticNodeSlots::offsetMagnitude>()->init("", 0.0f);
    typedDynamicProp<StaticNodeSlots::offsetSpan>()->init("", 1.0f);
    typedDynamicProp<StaticNodeSlots::offsetStart>()->init("", 0.0f);
}

StaticNode::~StaticNode() = default;

void StaticNode::init() {
    DataBank bank(nullptr, 0);
    program_ = Ky::Program::load("static.mf", true, true, bank);
    if (!program_)
        return;
    // Drivers of compatibility contexts draw generic arrays only with attribute 0 enabled.
    if (program_->attribLocation("a_vertex", false) > 0) {
        // A new binding takes effect only at the next link, hence the link that follows. The test
        // above leaves out both 0, which is already right, and a negative location, which means
        // that the attribute is absent.
        program_->bindAttribLocation(0, "a_vertex");
        program_->link();
    }
    {
        // Linking resets uniforms, so the samplers are set after the possible second link. The
        // units must match the bindings in render().
        Util::ScopedProgram current(program_->id());
        glUniform1i(program_->uniformLocation("image", false), 0);
        glUniform1i(program_->uniformLocation("noise_tex", false), 1);
        glUniform1i(program_->uniformLocation("offset_tex", false), 2);
    }
    // The second link may also move the other attributes and the uniforms, so no location is
    // looked up before it.
    vertexLocation_ = program_->attribLocation("a_vertex", false);
    imageCoordLocation_ = program_->attribLocation("a_image_coord", false);
    noiseCoordLocation_ = program_->attribLocation("a_noise_coord", false);
    offsetCoordLocation_ = program_->attribLocation("a_offset_coord", false);
    noiseOpacityLocation_ = program_->uniformLocation("noise_opacity", false);
    noiseRangeLocation_ = program_->uniformLocation("noise_range", false);
    offsetMagnitudeLocation_ = program_->uniformLocation("offset_magnitude", false);
}

StaticNode::Quad StaticNode::quad(const Matrix4& noise, float aspect) const {
    const float start = typedDynamicProp<StaticNodeSlots::offsetStart>()->value();
    // The lower two corners get the start and the upper two the end: start 0.25 and span 0.5 give
    // 0.25 at the bottom and 0.75 at the top. A negative span runs the offsets the other way.
    const float end = start + typedDynamicProp<StaticNodeSlots::offsetSpan>()->value();
    // All four arrays list the corners in the same order, counter-clockwise from the lower left,
    // as GL_QUADS expects.
    Quad corners{
        {-1, -1, 1, -1, 1, 1, -1, 1}, {0, 0, 1, 0, 1, 1, 0, 1}, {}, {start, start, end, end}};
    for (int i = 0; i < 4; ++i) {
        // x is multiplied by the aspect before the matrix acts, so a rotation does not skew the
        // noise. On an 800 by 400 viewport x runs from 0 to 2 while y runs from 0 to 1.
        transformPoint(noise, corners.imageCoord[2 * i] * aspect, corners.imageCoord[2 * i + 1],
                       &corners.noiseCoord[2 * i]);
    }
    return corners;
}

void StaticNode::render() {
    Texture2dSource* image = firstConnected(*typedInput<StaticNodeSlots::image>());
    if (image == nullptr)
        return;
    Texture2dSource* noise = firstConnected(*typedInput<StaticNodeSlots::noise>());
    Texture1dSource* offsets = firstConnected(*typedInput<StaticNodeSlots::rowOffsets>());
    // Without a noise source the stored opacity must not count, or the image would fade into an
    // unbound texture. The magnitude below is treated likewise.
    const float opacity =
        noise != nullptr ? typedDynamicProp<StaticNodeSlots::noiseOpacity>()->value() : 0;
    const float magnitude =
        offsets != nullptr ? typedDynamicProp<StaticNodeSlots::offsetMagnitude>()->value() : 0;
    // The magnitude is compared with exactly 0, as a negative one shifts rows too. This path comes
    // before the program test because it needs no program.
    if (image->hasFrameBuffer() && opacity <= 0 && magnitude == 0) {
        image->renderContent();
        return;
    }
    if (!program_)
        return;
    // At opacity 1 the image is not asked for its texture, and name 0 is bound in its place. The
    // three sources are asked before the program and units are set up, so state they might change
    // cannot disturb the draw.
    const std::uint32_t imageName = opacity < 1 ? nameOf(image->texture()) : 0;
    const std::uint32_t noiseName = noise != nullptr ? nameOf(noise->texture()) : 0;
    const std::uint32_t offsetName = offsets != nullptr ? nameOf(offsets->texture()) : 0;
    const GlStateCache::Box& viewport = glStateCache.viewport;
    const Quad corners =
        quad(sourceMatrix(firstConnected(*typedInput<StaticNodeSlots::noisePlacement>())),
             float(viewport.width) / float(viewport.height));

    Util::ScopedProgram current(program_->id());
    const float range = typedDynamicProp<StaticNodeSlots::noiseRange>()->value();
    // The uniform is set as a four-component vector, so the single value is repeated; the range is
    // handled the same way.
    const float opacities[4] = {opacity, opacity, opacity, opacity};
    const float ranges[4] = {range, range, range, range};
    glUniform4fv(noiseOpacityLocation_, 1, opacities);
    glUniform4fv(noiseRangeLocation_, 1, ranges);
    glUniform1f(offsetMagnitudeLocation_, magnitude);

    using Target = GlStateCache::TextureTarget;
    // Units 0, 1 and 2 follow the sampler values set in init(). The scopes give the units back on
    // return.
    ScopedUnitBinding imageBinding(0, Target::Texture2d, imageName);
    ScopedUnitBinding noiseBinding(1, Target::Texture2d, noiseName);
    ScopedUnitBinding offsetBinding(2, Target::Texture1d, offsetName);
    Util::FlatDrawingState flat;

    // The pointers name client memory only while no array buffer is bound.
    BufferBindingGuard clientMemory(GL_ARRAY_BUFFER, 0);
    ScopedAttribArray vertices(vertexLocation_);
    ScopedAttribArray imageCoords(imageCoordLocation_);
    ScopedAttribArray noiseCoords(noiseCoordLocation_);
    ScopedAttribArray offsetCoords(offsetCoordLocation_);
    // Only the addresses are stored here; the floats are read by glDrawArrays, so corners must
    // live until then.
    pointAttribute(vertices, 2, corners.vertex.data());
    pointAttribute(imageCoords, 2, corners.imageCoord.data());
    pointAttribute(noiseCoords, 2, corners.noiseCoord.data());
    // One float per corner, unlike the pairs above: the coordinate runs along a one-dimensional
    // texture.
    pointAttribute(offsetCoords, 1, corners.offsetCoord.data());
    glDrawArrays(GL_QUADS, 0, 4);
}

void registerStaticNode(NodeRegistry& registry) {
    registerNodeClasses<StaticNode>(registry);
}

} // namespace Kyed::Effect
