/*
 * Draws a texture as the weighted sum of several transformed copies in one full-screen pass.
 * buildProgram() compiles the fragment stage for a fixed number of layers and keeps that number in
 * builtLayers_; render() has computeMatrices() fill one matrix per layer, uploads them and draws.
 * render() goes by builtLayers_ and not by the property, so the upload always matches the linked
 * program. Records of older versions are read in their own order by readProps().
 */
#include "effect/nodes/post/spin_blur_node.h"

#include "base/data_bank.h"
#include "base/demo_reader.h"
#include "effect/core/graph/node_registration.h"
#include "effect/core/math/matrix4.h"
#include "effect/core/properties/dynamic_name.h"
#include "effect/core/util/full_screen_quad.h"
#include "effect/core/util/scoped_gl_state.h"
#include "effect/nodes/post/blur_records.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_context.h"
#include "gfx/objects/texture.h"
#include "gfx/shaders/program.h"
#include "gfx/shaders/shader.h"
#include "gfx/state/gl_state_cache.h"
#include "gfx/state/gl_state_savers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace Kyed::Effect {

namespace {

using Slots = SpinBlur2NodeSlots;

// Uniform components a layer may take: three columns of a 3 x 2 matrix, each counted as a whole
// vec4 slot as drivers may store them.
constexpr std::uint32_t componentsPerLayer = 12;
// Components kept for "layer_alpha" and what a driver adds of its own.
constexpr std::uint32_t otherComponents = 16;

} // namespace

SpinBlur2Node::SpinBlur2Node() {
    typedInput<Slots::image>()->configure("", 1, 1, 1);
    typedInput<Slots::outer>()->configure("", 1, 1, 1);
    typedInput<Slots::step>()->configure("", 1, 1, 1);
    typedInput<Slots::inner>()->configure("", 1, 1, 1);
    typedStaticProp<Slots::aspectCorrection>()->init("", true);
    typedDynamicProp<Slots::strength>()->init("", 1.0f);
    typedDynamicProp<Slots::layerCount>()->init("", 12);
}

SpinBlur2Node::~SpinBlur2Node() = default;

void SpinBlur2Node::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= currentVersion) {
        NodeImpl::readProps(reader, version);
        return;
    }
    // Each read moves the reader on, so these calls follow the order of the old records and not
    // that of the slots.
    BlurRecords::readDynamic(*this, reader, Slots::layerCount, Slots::layerCount);
    BlurRecords::readStatic(*this, reader, Slots::aspectCorrection, Slots::aspectCorrection);
    if (version == 1) {
        // Read only to get past it: no property receives the value, but without this step the
        // strength would be read from the wrong place.
        DynamicName<BoolPropBase> dropped;
        dropped.read(reader);
        reader.check();
    }
    BlurRecords::readDynamic(*this, reader, Slots::strength, Slots::strength);
}

std::int32_t SpinBlur2Node::usedLayerCount() const {
    const std::uint32_t components = Ky::glLimits().maxFragmentUniformComponents;
    // The comparison also keeps the unsigned subtraction from wrapping when the limit is below 16.
    // A limit of 1024 gives (1024 - 16) / 12 = 84 layers, one of 64 gives 4, and very small ones
    // give 1.
    const std::int32_t cap = components > otherComponents + componentsPerLayer
                                 ? std::int32_t((components - otherComponents) / componentsPerLayer)
                                 : 1;
    // The property reads as at least 1 and the cap is at least 1, so the result is never 0 and
    // LAYERS is a valid array size.
    return std::min(typedDynamicProp<Slots::layerCount>()->value(), cap);
}

void SpinBlur2Node::buildProgram() {
    const std::int32_t layers = usedLayerCount();
    // The line break ends the directive, so that shader text following it starts on a line of its
    // own.
    const std::string defines = "#define LAYERS " + std::to_string(layers) + "\n";
    DataBank plainBank(nullptr, 0);
    DataBank definesBank(defines.c_str(), long(defines.size()));
    const std::shared_ptr<Ky::Shader> vertex =
        Ky::Shader::load(GL_VERTEX_SHADER, "post-v.glsl", true, plainBank);
    const std::shared_ptr<Ky::Shader> fragment =
        Ky::Shader::load(GL_FRAGMENT_SHADER, "spin-f.glsl", false, definesBank);
    std::shared_ptr<Ky::Program> program = Ky::Program::create();
    if (!program)
        throw std::runtime_error("spin-f.glsl: failed to create program object");
    program->addShader(vertex);
    program->addShader(fragment);
    program->link();
    // From here on nothing of the old program may remain in use: the layer count and the locations
    // belong to this link and are replaced together with it. An exception further up leaves the
    // old set whole.
    program_ = std::move(program);
    builtLayers_ = layers;
    matricesLocation_ = program_->uniformLocation("matrices", false);
    layerAlphaLocation_ = program_->uniformLocation("layer_alpha", false);
    {
        Util::ScopedProgram current(program_->id());
        // glUniform1i acts on the current program, hence the scope. Unit 0 is where render() binds
        // the image.
        glUniform1i(program_->uniformLocation("texture", false), 0);
    }
    matrices_.clear();
}

void SpinBlur2Node::init() {
    buildProgram();
}

// The matrices keep their few floats of storage, so that an activation again allocates nothing.
void SpinBlur2Node::releaseResources() {
    matrices_.clear();
}

void SpinBlur2Node::staticPropChanged(StaticProperty*) {
    buildProgram();
}

void SpinBlur2Node::dynamicPropChanged(DynamicProperty* property) {
    // Compares the capped count, so a change above the cap costs no rebuild: with a cap of 84,
    // going from 100 to 200 layers keeps the program.
    if (property == typedDynamicProp<Slots::layerCount>() && usedLayerCount() != builtLayers_)
        buildProgram();
}

void SpinBlur2Node::computeMatrices(std::int32_t layers, float textureWidth, float textureHeight) {
    // Six floats per layer, so layer 2 starts at float 12.
    matrices_.resize(std::size_t(layers) * 6);
    Matrix4 outer = sourceMatrix(firstConnected(*typedInput<Slots::outer>()));
    const Matrix4 step = sourceMatrix(firstConnected(*typedInput<Slots::step>()));
    Matrix4 inner = sourceMatrix(firstConnected(*typedInput<Slots::inner>()));
    if (typedStaticProp<Slots::aspectCorrection>()->value()) {
        const GlStateCache::Box& viewport = glStateCache.viewport;
        // Scales x so that, with identity inputs, a texel appears as wide as it is high. A square
        // texture on an 800 by 400 viewport gives k = 1 · 2 = 2; a 1024 by 512 texture there gives
        // 0.5 · 2 = 1, no change.
        const float k =
            (textureHeight / textureWidth) * (float(viewport.width) / float(viewport.height));
        inner = product(inner, scaleMatrix(k, 1, 1));
    }
    // The rightmost factor acts first: coordinates are moved so that the texture centre is the
    // origin, scaled by k, taken through the three inputs and moved back by the shift now put in
    // front of the outer matrix. Swapping these products would turn or scale the image about a
    // corner.
    inner = product(inner, translationMatrix(-0.5f, -0.5f, 0));
    outer = product(translationMatrix(0.5f, 0.5f, 0), outer);
    Matrix4 power = identityMatrix4;
    for (std::int32_t i = 0; i < layers; ++i) {
        // In layer 0 the power is still the identity, so that copy shows the outer and inner
        // matrices alone.
        const Matrix4 m = product(product(outer, power), inner);
        float* layer = matrices_.data() + std::size_t(i) * 6;
        // The matrix is stored by columns. Input z is 0 and only x and y are needed, so the first
        // two rows of columns 0, 1 and 3 are enough; elements 12 and 13 are the translation.
        layer[0] = m[0];
        layer[1] = m[1];
        layer[2] = m[4];
        layer[3] = m[5];
        layer[4] = m[12];
        layer[5] = m[13];
        // Advanced after use, so layer i gets the step i times: a step of 2 degrees turns layer 3
        // by 6.
        power = product(power, step);
    }
}

void SpinBlur2Node::render() {
    Texture2dSource* source = firstConnected(*typedInput<Slots::image>());
    if (source == nullptr || !program_)
        return;
    const std::shared_ptr<Ky::Texture> texture = source->texture();
    if (!texture || texture->id() == 0)
        return;
    Util::ScopedProgram current(program_->id());
    ScopedUnitBinding binding(0, GlStateCache::TextureTarget::Texture2d, texture->id());
    const std::int32_t layers = builtLayers_;
    computeMatrices(layers, float(texture->width()), float(texture->height()));
    // GL_FALSE fits the column order in which computeMatrices() writes. The program must be
    // current for this call and the next.
    glUniformMatrix3x2fv(matricesLocation_, layers, GL_FALSE, matrices_.data());
    // Shares the strength out over the layers: strength 1 with 12 layers gives each about 0.083.
    glUniform1f(layerAlphaLocation_,
                typedDynamicProp<Slots::strength>()->value() / float(std::max(1, layers)));
    Util::drawFullScreenQuad();
}

void registerSpinBlur2Node(NodeRegistry& registry) {
    registerNodeClasses<SpinBlur2Node>(registry);
}

} // namespace Kyed::Effect
