/*
 * Draws a single quad over the whole of clip space with a program that the connected node
 * supplies. init gives the node its share of a common vertex buffer, render obtains the program,
 * and draw sets depth test, attributes and blending around one draw call. Scoped guards hold the
 * changed state and put it back in reverse order when they go out of scope. Records of older
 * versions are translated into the present blend properties as they are read.
 */
#include "effect/nodes/post/generic_post_node.h"

#include "base/demo_reader.h"
#include "effect/core/graph/node_registration.h"
#include "effect/core/util/scoped_gl_state.h"
#include "effect/core/util/texture_bindings_guard.h"
#include "effect/nodes/post/blend_choices.h"
#include "effect/nodes/post/blur_records.h"
#include "effect/nodes/post/pass_support.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/hw_buffer.h"
#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_cache.h"
#include "gfx/state/gl_state_savers.h"

namespace Kyed::Effect {

namespace {

// The blend modes of older records.
struct OlderBlendModeTag {};
// The entry with the null name ends the list and is no fourth mode, although its value 0 repeats
// that of the first.
const EnumChoice olderBlendModes[] = {{0, ""}, {1, ""}, {2, ""}, {0, nullptr}};

// Two floats of position and two of texture coordinate make 4 x 4 = 16 bytes, and the second pair
// begins after 2 x 4 = 8. Both constants have to follow the layout of the corners array.
constexpr std::uint8_t cornerBytes = 16;
constexpr std::uintptr_t texCoordOffset = 8;

// The shared quad of the living nodes; expired when none holds it.
std::weak_ptr<GenericPostProcFullNode::SharedData>& livingSharedData() {
    // A strong pointer here would keep the GL buffer until the program exits, long after the last
    // node that draws with it.
    static std::weak_ptr<GenericPostProcFullNode::SharedData> living;
    return living;
}

} // namespace

GenericPostProcFullNode::SharedData::SharedData() {
    // GL_QUADS needs the corners in order around the edge; they run counter-clockwise from the
    // lower left. Each texture coordinate is (position + 1) / 2, so x = -1 gives s = 0 and x = 1
    // gives s = 1.
    static const float corners[16] = {-1, -1, 0, 0, 1, -1, 1, 0, 1, 1, 1, 1, -1, 1, 0, 1};
    buffer =
        Ky::HwBuffer::createWithData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
}

GenericPostProcFullNode::GenericPostProcFullNode() {
    typedInput<GenericPostProcFullNodeSlots::program>()->configure("", 1, 1, 1);
    typedStaticProp<GenericPostProcFullNodeSlots::blendSource>()->init("", blendFactorChoices,
                                                                       GL_ONE);
    typedStaticProp<GenericPostProcFullNodeSlots::blendDestination>()->init("", blendFactorChoices,
                                                                            GL_ZERO);
    typedStaticProp<GenericPostProcFullNodeSlots::blendEquation>()->init("", blendEquationChoices,
                                                                         GL_FUNC_ADD);
    typedStaticProp<GenericPostProcFullNodeSlots::depthTest>()->init("", false);
}

void GenericPostProcFullNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= currentVersion) {
        NodeImpl::readProps(reader, version);
        return;
    }
    if (version == 2) {
        BlurRecords::readStatic(*this, reader, GenericPostProcFullNodeSlots::blendSource,
                                GenericPostProcFullNodeSlots::blendDestination);
    } else {
        // A temporary property takes in the older value, so that it can be translated without
        // being stored in the node. Mode 0 writes nothing, and a freshly constructed node then
        // keeps GL_ONE and GL_ZERO.
        EnumPropImpl<OlderBlendModeTag> mode;
        mode.init("", olderBlendModes, 0);
        mode.read(reader);
        reader.check();
        if (mode.value() == 1) {
            typedStaticProp<GenericPostProcFullNodeSlots::blendSource>()->setValue(GL_SRC_ALPHA);
            typedStaticProp<GenericPostProcFullNodeSlots::blendDestination>()->setValue(
                GL_ONE_MINUS_SRC_ALPHA);
        } else if (mode.value() == 2) {
            typedStaticProp<GenericPostProcFullNodeSlots::blendSource>()->setValue(GL_ONE);
            typedStaticProp<GenericPostProcFullNodeSlots::blendDestination>()->setValue(GL_ONE);
        }
    }
    // The flag follows the blend data in the record, so this read has to come after both branches.
    if (version >= 1)
        BlurRecords::readStatic(*this, reader, GenericPostProcFullNodeSlots::depthTest,
                                GenericPostProcFullNodeSlots::depthTest);
}

void GenericPostProcFullNode::init() {
    // lock tests for a living quad and takes a share of it in one step, so it cannot expire
    // between the two.
    shared_ = livingSharedData().lock();
    if (shared_)
        return;
    shared_ = std::make_shared<SharedData>();
    livingSharedData() = shared_;
}

void GenericPostProcFullNode::render() {
    // The guard stands before source->bind, so that the textures bound there are undone on the
    // early returns as well.
    TextureBindingsGuard bindings;
    ShaderProgramSource* source =
        firstConnected(*typedInput<GenericPostProcFullNodeSlots::program>());
    if (source == nullptr)
        return;
    const std::shared_ptr<Ky::Program> program = source->bind(1, nullptr);
    if (!program || program->id() == 0)
        return;
    draw(program);
}

void GenericPostProcFullNode::draw(const std::shared_ptr<Ky::Program>& program) {
    // Without a buffer the offsets would name client memory: nothing is drawn then.
    const std::uint32_t bufferName = shared_ && shared_->buffer ? shared_->buffer->id() : 0;
    if (bufferName == 0)
        return;
    const std::int32_t vertexLocation = program->attribLocation("a_vertex", true);
    const std::int32_t texCoordLocation = program->attribLocation("a_tex_coord", true);
    Util::ScopedCapability depthTest(
        GlStateCache::Capability::DepthTest,
        typedStaticProp<GenericPostProcFullNodeSlots::depthTest>()->value());
    BufferBindingGuard quad(GL_ARRAY_BUFFER, bufferName);
    ScopedAttribArray vertices(vertexLocation);
    ScopedAttribArray texCoords(texCoordLocation);
    Util::ScopedBlendSwitch blendSwitch;
    const auto source =
        std::uint32_t(typedStaticProp<GenericPostProcFullNodeSlots::blendSource>()->value());
    const auto destination =
        std::uint32_t(typedStaticProp<GenericPostProcFullNodeSlots::blendDestination>()->value());
    const auto equation =
        std::uint32_t(typedStaticProp<GenericPostProcFullNodeSlots::blendEquation>()->value());
    // GL_ONE, GL_ZERO and GL_FUNC_ADD would compute source x 1 + destination x 0, the same as no
    // blending, which leaves this combination free to mean "keep the caller's state". A change to
    // just one of the three enters the branch. blendSwitch has to exist before this point, since
    // it restores what is changed here.
    if (source != GL_ONE || destination != GL_ZERO || equation != GL_FUNC_ADD) {
        glStateCache.setBlendFunc(source, destination);
        glStateCache.setBlendEquation(equation);
        glStateCache.setBlendEnabled(true);
    }
    if (vertices.exists()) {
        // With a buffer bound to GL_ARRAY_BUFFER the last argument is a byte offset into it, not
        // an address, so the quad guard has to be in place first.
        glVertexAttribPointer(vertices.location(), 2, GL_FLOAT, GL_FALSE, cornerBytes,
                              reinterpret_cast<const void*>(std::uintptr_t(0)));
    }
    if (texCoords.exists()) {
        glVertexAttribPointer(texCoords.location(), 2, GL_FLOAT, GL_FALSE, cornerBytes,
                              reinterpret_cast<const void*>(texCoordOffset));
    }
    glDrawArrays(GL_QUADS, 0, 4);
}

void registerGenericPostProcFullNode(NodeRegistry& registry) {
    registerNodeClasses<GenericPostProcFullNode>(registry);
}

} // namespace Kyed::Effect
