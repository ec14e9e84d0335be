/*
 * Draws the background cube in one of two ways: with a connected program, or with the built-in one
 * that init loads and whose locations it keeps. drawScene filters the passes, sets up the GL state
 * in scopes and computes the matrix; drawWith picks the program and fills its uniforms; drawCube
 * feeds the vertex table and draws face by face. The scopes live in drawScene, so they cover both
 * the program choice and the drawing. Texture unit 0 links the parts: the sampler uniform names it
 * and drawCube binds the face textures there.
 */
#include "effect/nodes/flow/sky_box_node.h"

#include "base/data_bank.h"
#include "effect/core/graph/node_registration.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/util/scoped_gl_state.h"
#include "effect/core/util/texture_bindings_guard.h"
#include "effect/nodes/flow/first_source.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture.h"
#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_cache.h"
#include "gfx/state/gl_state_savers.h"

namespace Kyed::Effect {

namespace {

// The blend mode's domain; every choice is nameless.
const EnumChoice blendChoices[] = {{0, ""}, {1, ""}, {2, ""}, {0, nullptr}};

// The cube: 24 corners of 8 signed bytes, position (x, y, z, 1) then texture coordinate
// (s, t, 0, 1); face i is the quad of corners 4i to 4i + 3, wound counter-clockwise as seen from
// the centre.
// clang-format off
const std::int8_t cube[24][8] = {
    {1, -1, -1, 1, 0, 0, 0, 1},   {1, -1, 1, 1, 1, 0, 0, 1},    {1, 1, 1, 1, 1, 1, 0, 1},     {1, 1, -1, 1, 0, 1, 0, 1},
    {-1, -1, 1, 1, 0, 0, 0, 1},   {-1, -1, -1, 1, 1, 0, 0, 1},  {-1, 1, -1, 1, 1, 1, 0, 1},   {-1, 1, 1, 1, 0, 1, 0, 1},
    {1, 1, 1, 1, 0, 0, 0, 1},     {-1, 1, 1, 1, 1, 0, 0, 1},    {-1, 1, -1, 1, 1, 1, 0, 1},   {1, 1, -1, 1, 0, 1, 0, 1},
    {1, -1, -1, 1, 0, 0, 0, 1},   {-1, -1, -1, 1, 1, 0, 0, 1},  {-1, -1, 1, 1, 1, 1, 0, 1},   {1, -1, 1, 1, 0, 1, 0, 1},
    {1, -1, 1, 1, 0, 0, 0, 1},    {-1, -1, 1, 1, 1, 0, 0, 1},   {-1, 1, 1, 1, 1, 1, 0, 1},    {1, 1, 1, 1, 0, 1, 0, 1},
    {-1, -1, -1, 1, 0, 0, 0, 1},  {1, -1, -1, 1, 1, 0, 0, 1},   {1, 1, -1, 1, 1, 1, 0, 1},    {-1, 1, -1, 1, 0, 1, 0, 1},
};
// clang-format on

constexpr std::uint32_t notColourPasses = SceneState::InitPass | SceneState::DepthPass |
                                          SceneState::PerspectiveVariancePass |
                                          SceneState::OrthographicVariancePass;

// One generic attribute array switched on for the scope when its location exists; its enable
// comes back at the end.
class ScopedAttribArray {
public:
    // A location of -1 means the program has no such attribute. The test before the && keeps that
    // value from being used as an index, and the destructor repeats it.
    explicit ScopedAttribArray(std::int32_t location)
        : location_(location),
          saved_(location >= 0 && glStateCache.isVertexAttribArrayEnabled(location)) {
        if (location_ >= 0)
            glStateCache.setVertexAttribArrayEnabled(location_, true);
    }
    ~ScopedAttribArray() {
        if (location_ >= 0)
            glStateCache.setVertexAttribArrayEnabled(location_, saved_);
    }
    ScopedAttribArray(const ScopedAttribArray&) = delete;
    ScopedAttribArray& operator=(const ScopedAttribArray&) = delete;

private:
    std::int32_t location_;
    bool saved_;
};

} // namespace

SkyBoxNode::SkyBoxNode() {
    typedInput<SkyBoxNodeSlots::faces>()->configure("", 6, 6, 6);
    typedInput<SkyBoxNodeSlots::program>()->configure("", 0, 1, 0);
    blendMode().init("", blendChoices, 0);
}

SkyBoxNode::~SkyBoxNode() = default;

void SkyBoxNode::readProps(DemoReader& reader, std::uint16_t version) {
    // Reading version 0 data through the base would consume bytes that belong to whatever follows
    // the node.
    if (version >= 1)
        NodeImpl::readProps(reader, version);
}

void SkyBoxNode::init() {
    DataBank bank(nullptr, -1);
    program_ = Ky::Program::load("skybox.mf", true, true, bank);
    // glUniform1i writes to the program in use, so the new program must be current while its
    // sampler is set.
    Util::ScopedProgram current(program_ ? program_->id() : 0);
    if (!program_)
        return;
    // A sampler uniform holds the number of a texture unit, not a texture's id.
    glUniform1i(program_->uniformLocation("u_texture", false), 0);
    vertexLocation_ = program_->attribLocation("a_vertex", false);
    texCoordLocation_ = program_->attribLocation("a_tex_coord", false);
    mvpLocation_ = program_->uniformLocation("u_mvp", false);
}

Matrix4 SkyBoxNode::skyMatrix(const SceneState& state) {
    Matrix4 rotation = matrixFromArray(state.modelview);
    // The array is column-major, with row r of column c at 4c + r. This loop clears the bottom row
    // (3, 7, 11), and the next lines clear the translation (12 to 14): a camera offset of (3, 0,
    // -5) becomes (0, 0, 0). The upper 3 x 3 block stays as it is, including any scale.
    for (int column = 0; column < 3; ++column)
        rotation[4 * column + 3] = 0;
    rotation[12] = rotation[13] = rotation[14] = 0;
    rotation[15] = 1;
    return product(matrixFromArray(state.projection), rotation);
}

void SkyBoxNode::drawScene(SceneState& state) {
    // The mode is tested as a bit mask, so one of these bits is enough to skip the box.
    if ((state.mode & notColourPasses) != 0)
        return;
    TextureBindingsGuard bindings;
    Util::ScopedCapability culling(GlStateCache::Capability::CullFace, true);
    // With the depth test off GL does not write depth either, so geometry drawn later covers the
    // box however far away it is.
    Util::ScopedCapability depthTest(GlStateCache::Capability::DepthTest, false);
    // Starts with the blend switch as it is, so that the scope also covers the changes made in the
    // switch below.
    Util::ScopedCapability blending(GlStateCache::Capability::Blend,
                                    glStateCache.isEnabled(GlStateCache::Capability::Blend));
    switch (static_cast<SkyBoxBlend>(blendMode().value())) {
    case SkyBoxBlend::alpha:
        // With a source alpha of 0.25, a quarter of the face's colour is added to three quarters
        // of what is already there.
        glStateCache.setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glStateCache.setEnabled(GlStateCache::Capability::Blend, true);
        break;
    case SkyBoxBlend::additive:
        glStateCache.setBlendFunc(GL_ONE, GL_ONE);
        glStateCache.setEnabled(GlStateCache::Capability::Blend, true);
        break;
    default:
        break;
    }
    drawWith(skyMatrix(state));
}

void SkyBoxNode::drawWith(const Matrix4& mvp) {
    ShaderProgramSource* connected = firstSource(*typedInput<SkyBoxNodeSlots::program>());
    if (connected != nullptr) {
        const std::shared_ptr<Ky::Program> program = connected->bind(1, nullptr);
        // A missing program or an id of 0 falls through to the built-in program below.
        if (program && program->id() != 0) {
            // The connected program can change between draws, so its uniforms and locations are
            // looked up each time, unlike the built-in ones.
            glUniform1i(program->uniformLocation("u_texture", true), 0);
            glUniformMatrix4fv(program->uniformLocation("u_mvp", true), 1, GL_FALSE, mvp.data());
            drawCube(program->attribLocation("a_vertex", true),
                     program->attribLocation("a_tex_coord", true));
            return;
        }
    }
    glStateCache.useProgram(program_ ? program_->id() : 0);
    glUniformMatrix4fv(mvpLocation_, 1, GL_FALSE, mvp.data());
    drawCube(vertexLocation_, texCoordLocation_);
}

void SkyBoxNode::drawCube(std::int32_t vertexLocation, std::int32_t texCoordLocation) {
    // The table lies in client memory: no array buffer may be bound while it is read.
    BufferBindingGuard clientMemory(GL_ARRAY_BUFFER, 0);
    // Each corner takes 8 bytes, which is the stride; the texture coordinate starts at byte 4.
    // Without normalisation the bytes 1 and -1 arrive as 1.0 and -1.0.
    glVertexAttribPointer(GLuint(vertexLocation), 4, GL_BYTE, GL_FALSE, 8, cube[0]);
    glVertexAttribPointer(GLuint(texCoordLocation), 4, GL_BYTE, GL_FALSE, 8, cube[0] + 4);
    ScopedAttribArray vertices(vertexLocation);
    ScopedAttribArray texCoords(texCoordLocation);
    glStateCache.setActiveTexture(0);
    auto& faces = *typedInput<SkyBoxNodeSlots::faces>();
    for (std::uint32_t face = 0; face < 6 && face < faces.sinkCount(); ++face) {
        Texture2dSource* source = faces.typedSink(face).kindSource();
        if (source == nullptr)
            continue;
        // Holding the shared pointer keeps the texture alive until its face is drawn.
        const std::shared_ptr<Ky::Texture> texture = source->texture();
        if (!texture || texture->id() == 0)
            continue;
        glStateCache.bindTexture(GL_TEXTURE_2D, texture->id());
        // The first corner follows from the face number, not from the count of faces drawn: face 2
        // uses corners 8 to 11 even if face 1 was skipped.
        glDrawArrays(GL_QUADS, GLint(4 * face), 4);
    }
}

void registerSkyBoxNode(NodeRegistry& registry) {
    registerNodeClasses<SkyBoxNode>(registry);
}

} // namespace Kyed::Effect
