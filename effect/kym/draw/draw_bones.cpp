/*
 * Draws a coloured axis cross at each bone of a posed instance that has a skin matrix. drawBones
 * checks that there is something to draw, loads the program, sets the GL state through scope
 * objects and uploads the matrix shared by all bones. drawBoneTree then walks the pose hierarchy,
 * with two matrix uploads and one draw call per bone drawn. The scope objects have to outlive that
 * walk, since its draws read the vertex arrays they set up.
 */
#include "effect/kym/draw/draw_bones.h"

#include "base/data_bank.h"
#include "effect/core/math/matrix_inverses.h"
#include "effect/core/util/scoped_gl_state.h"
#include "effect/kym/scene/mesh_instance.h"
#include "gfx/binding/gl_api.h"
#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_cache.h"
#include "gfx/state/gl_state_savers.h"

namespace Kyed::Effect::Kym {

namespace {

// Three unit axes as line pairs, and their colours.
constexpr float crossPositions[18] = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
constexpr float crossColors[18] = {0.5f, 0, 0, 1, 0, 0, 0, 0.5f, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0.5f};

// One attribute array pointed at client memory while the scope lives; its enable flag is
// restored at the end. A location of -1 does nothing.
class ClientAttribArray {
public:
    // The flag is read in the initialiser, before the body changes it, so the destructor can put
    // back the caller's state. The attribute pointer itself is not restored. GL reads values only
    // when drawing, so the array must stay alive until the last draw.
    ClientAttribArray(std::int32_t location, const float* values)
        : location_(location),
          wasEnabled_(location >= 0 &&
                      glStateCache.isVertexAttribArrayEnabled(std::uint32_t(location))) {
        if (location_ < 0)
            return;
        glStateCache.setVertexAttribArrayEnabled(std::uint32_t(location_), true);
        glVertexAttribPointer(std::uint32_t(location_), 3, GL_FLOAT, GL_FALSE, 0, values);
    }
    ~ClientAttribArray() {
        if (location_ >= 0)
            glStateCache.setVertexAttribArrayEnabled(std::uint32_t(location_), wasEnabled_);
    }
    // A copy would restore the flag a second time, possibly after someone else has changed it.
    ClientAttribArray(const ClientAttribArray&) = delete;
    ClientAttribArray& operator=(const ClientAttribArray&) = delete;

private:
    std::int32_t location_;
    bool wasEnabled_;
};

struct BoneUniforms {
    std::int32_t boneMatrix;
    std::int32_t inverseBinding;
};

void drawBoneTree(const std::vector<BonePose>& poses, const std::vector<float>& skin,
                  const BoneUniforms& uniforms) {
    for (const BonePose& pose : poses) {
        const Bone* bone = pose.bone();
        // A bone whose index has no computed matrix is not drawn, but its children are still
        // visited below. With matrices for 20 bones, indices 0 to 19 are drawn.
        if (bone != nullptr && bone->index >= 0 &&
            std::size_t(bone->index) < skin.size() / BonePose::skinFloats) {
            glUniformMatrix4x3fv(uniforms.boneMatrix, 1, GL_FALSE,
                                 skin.data() + std::size_t(bone->index) * BonePose::skinFloats);
            // The temporary inverse lives until the end of this statement, which is enough because
            // GL copies uniform values during the call.
            glUniformMatrix4fv(uniforms.inverseBinding, 1, GL_FALSE,
                               rigidInverse(bone->binding).data());
            glDrawArrays(GL_LINES, 0, 6);
        }
        drawBoneTree(pose.children(), skin, uniforms);
    }
}

} // namespace

void drawBones(const MeshInstance& instance, const float modelViewProjection[16]) {
    const Mesh* mesh = instance.mesh();
    if (mesh == nullptr || mesh->boneCount == 0 || instance.skinMatrices().empty())
        return;
    std::shared_ptr<Ky::Program> program;
    {
        DataBank bank(nullptr, -1);
        program = Ky::Program::load("kym/bones.kyf", true, true, bank);
    }
    if (!program || program->id() == 0)
        return;
    const Util::ScopedProgram current(program->id());
    // Has to precede the attribute arrays: with a buffer bound, glVertexAttribPointer would take
    // the client addresses as offsets into that buffer. Destruction runs in reverse, so the enable
    // flags are restored first, then the buffer binding, then the program.
    const BufferBindingGuard noArrayBuffer(GL_ARRAY_BUFFER, 0);
    const ClientAttribArray positions(program->attribLocation("a_pos", true), crossPositions);
    const ClientAttribArray colors(program->attribLocation("a_color", true), crossColors);
    glUniformMatrix4fv(program->uniformLocation("u_mvp", true), 1, GL_FALSE, modelViewProjection);
    const BoneUniforms uniforms{program->uniformLocation("u_bone_matrix", true),
                                program->uniformLocation("u_inv_binding", true)};
    drawBoneTree(instance.poses(), instance.skinMatrices(), uniforms);
}

} // namespace Kyed::Effect::Kym
