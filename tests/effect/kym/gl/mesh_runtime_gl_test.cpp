// Mesh instances on a real context: shared vertex and index buffers, textures taken from the image
// queue, the model-mesh uniform and attribute providers on programs with the bank's names, and
// the skeleton drawn by drawBones, read back as pixels.

#include "base/allocation.h"
#include "base/data_bank.h"
#include "base/file_system.h"
#include "base/global_file_system.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/util/scoped_gl_state.h"
#include "effect/kym/draw/draw_bones.h"
#include "effect/kym/draw/mesh_attrib_provider.h"
#include "effect/kym/draw/mesh_data_provider.h"
#include "effect/kym/draw/mesh_uniform_provider.h"
#include "effect/kym/draw/range_drawing.h"
#include "effect/kym/file/load_kym.h"
#include "effect/kym/scene/mesh_instance.h"
#include "effect/shader/bank_codes.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/hw_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/pictures/image_queue.h"
#include "gfx/state/gl_state_cache.h"
#include "gfx/state/gl_state_savers.h"
#include "tests/effect/kym/kym_fixtures.h"
#include "tests/effect/kym/mesh_attribute_program.h"
#include "tests/effect/shader/gl/linked_program.h"
#include "tests/effect/shader/gl/uniform_readback.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mesh_runtime_gl_test {

namespace {

namespace Kym = Kyed::Effect::Kym;
using Kyed::Effect::SceneState;
using Kym::KymBone;
using Kym::KymEncoding;
using Kym::KymWriter;

class MeshRuntimeOnGl : public KyTest::GlTest {
protected:
    // The programs of a test are locals and die with it, so none may stay current, either in the
    // context or in the cache, when the next test starts.
    void TearDown() override { glStateCache.useProgram(0); }

    // Writes the scene into the scratch folder and loads it from there; texture names in it are
    // files of the folder.
    Kym::ScenePtr load(const std::string& name, const std::function<void(KymWriter&)>& body) {
        // The body adds just the contents of the scene; the magic, the opening and the closing are
        // done here. Materials have to be written before the meshes that name them, as the scenes
        // below do.
        KymWriter w(KymEncoding::Binary);
        w.magic().beginScene(name);
        body(w);
        w.end();
        // The number goes up with each write, 1001 for the first scene and 1002 for the next, so
        // no two scenes written by a test share it.
        folder_.write(name + ".kym", w.bytes(), ++second_);
        return Kym::loadKym(folder_.file(name + ".kym").c_str(), *Kyen::globalFileSystem());
    }

    // A 4 x 4 opaque PNG of one colour in the folder.
    void writePng(const std::string& name, std::array<std::uint8_t, 3> colour) {
        ImageFixtures::Picture picture = ImageFixtures::colourPicture(4, 4, false);
        for (auto& p : picture.rgba)
            p = {colour[0], colour[1], colour[2], 255};
        // The picture is written as a plain PPM and then converted. PNG colour type 2 is RGB
        // without alpha, which keeps the converter from choosing a palette for a picture of one
        // colour. The PPM stays in the folder beside the PNG.
        folder_.write(name + ".ppm", ImageFixtures::netpbm(picture, false, false));
        ImageFixtures::convert(folder_, name + ".ppm", "-define png:color-type=2", name + ".png");
    }

    ScratchDirectory folder_;
    long second_ = 1000;
};

// A textured triangle of stride 8 with one colour layer, drawn by range 0 with material "red".
void texturedTriangle(KymWriter& w, const std::string& name, const std::string& texture) {
    w.beginObject("mesh", name).words("materials", {"red"}).words("uv_layers", {"diffuse"});
    // Each vertex is position, normal and uv, and the uv equals x and y: the second vertex is (1,
    // 0, 0), normal (0, 0, 1), uv (1, 0).
    w.vertices(8, {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 1});
    w.faces({{1, 0, {texture}}}, {{0, 1, 2}}).end();
}

TEST_F(MeshRuntimeOnGl, InstancesShareOneBufferPairUntilTheLastReleasesIt) {
    const Kym::ScenePtr scene = load("shared", [](KymWriter& w) {
        KyTest::KymFixture::redMaterial(w);
        KyTest::KymFixture::triangleMesh(w, "Tri");
        // A mesh with vertices and no faces, for the end of the test: with nothing to index it
        // gets no buffers at all.
        w.beginObject("mesh", "Loose").vertices(6, KyTest::KymFixture::triangleSlots()).end();
    });
    const Kym::Mesh& mesh = *scene->meshes[0];
    // One instance finds the mesh by name, the other is given it directly; both have to arrive at
    // the same mesh, or there would be nothing to share.
    Kym::MeshInstance first(scene, "Tri");
    Kym::MeshInstance second(scene, &mesh);
    first.createBuffers();
    second.createBuffers();
    ASSERT_TRUE(first.vertexBuffer() && first.indexBuffer());
    EXPECT_EQ(first.vertexBuffer()->id(), second.vertexBuffer()->id());
    EXPECT_EQ(first.indexBuffer()->id(), second.indexBuffer()->id());
    EXPECT_NE(first.vertexBuffer()->id(), first.indexBuffer()->id());
    EXPECT_EQ(first.vertexBuffer()->size(), mesh.vertices.size() * sizeof(float));
    // Three indices of two bytes each make six bytes.
    EXPECT_EQ(first.indexBuffer()->size(), 6u);
    EXPECT_EQ(first.indexBuffer()->target(), std::uint32_t{GL_ELEMENT_ARRAY_BUFFER});

    // The instances own the buffers, while the mesh only watches them through weak pointers. So
    // the first release changes nothing for the second instance, and the last release frees the
    // pair without any help from the mesh.
    first.releaseBuffers();
    EXPECT_FALSE(mesh.changeableVertexBuffer().expired()) << "the second instance holds them";
    second.releaseBuffers();
    EXPECT_TRUE(mesh.changeableVertexBuffer().expired());
    EXPECT_TRUE(mesh.changeableIndexBuffer().expired());
    first.createBuffers();
    ASSERT_TRUE(first.vertexBuffer());
    // glIsBuffer is true only for a name that has a live buffer behind it, so an id left over from
    // the released pair would fail here.
    EXPECT_TRUE(glIsBuffer(first.vertexBuffer()->id()));
    EXPECT_EQ(mesh.changeableVertexBuffer().lock(), first.vertexBuffer())
        << "a new pair, shared again";

    // Rebinding fetches the buffers of the new mesh; a mesh without faces has none.
    first.bindByName(scene, "Loose");
    EXPECT_FALSE(first.vertexBuffer());
    EXPECT_FALSE(first.indexBuffer());
    // The second instance holds no buffers since its release, so here it is createBuffers itself
    // that must make none for the mesh without faces.
    second.bindByName(scene, "Loose");
    second.createBuffers();
    EXPECT_FALSE(second.vertexBuffer());
}

TEST_F(MeshRuntimeOnGl, APendingTicketIsTakenOnceAndADestroyedMeshTakesItsOwn) {
    writePng("skin", {255, 0, 0});
    writePng("other", {0, 0, 255});
    {
        const Kym::ScenePtr scene = load("ticket", [](KymWriter& w) {
            KyTest::KymFixture::redMaterial(w);
            texturedTriangle(w, "Tri", "skin.png");
        });
        const Kym::Mesh& mesh = *scene->meshes[0];
        Kym::MeshInstance instance(scene, &mesh);
        instance.requestTextures();
        // A ticket of 0 or more means that the image is in the queue and not yet taken.
        // createTextures takes it and sets the ticket to -1, so the number is copied here to ask
        // the queue about it later.
        const int ticket = mesh.textures()[0].ticket;
        ASSERT_GE(ticket, 0);
        instance.createTextures();
        ASSERT_EQ(instance.textures().size(), 1u);
        const std::shared_ptr<Ky::Texture> texture = instance.texture(0);
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->width(), 4);
        EXPECT_EQ(mesh.textures()[0].ticket, -1);
        // The mesh hands out the texture that the instance already holds. A second take would find
        // the slot empty.
        EXPECT_EQ(mesh.texture(0), texture) << "the live texture, not a second take";
        instance.requestTextures();
        EXPECT_EQ(mesh.textures()[0].ticket, -1) << "a live texture is not requested again";
        EXPECT_FALSE(Ky::ImageQueue::instance().takeTexture(ticket)) << "the slot is free";
    }
    // Declared outside the block because it must outlive the scene, whose destruction is what is
    // being tested.
    int ticket = -1;
    {
        const Kym::ScenePtr scene = load("dropped", [](KymWriter& w) {
            KyTest::KymFixture::redMaterial(w);
            texturedTriangle(w, "Tri", "other.png");
        });
        // The request goes to the mesh itself and no instance ever creates the texture, so the
        // ticket is still open when the block ends. A ticket nobody took would keep its slot in
        // the queue.
        scene->meshes[0]->requestTextures();
        ticket = scene->meshes[0]->textures()[0].ticket;
        ASSERT_GE(ticket, 0);
    }
    EXPECT_FALSE(Ky::ImageQueue::instance().takeTexture(ticket)) << "the destroyed mesh took it";
}

// A range naming more textures than its mesh has uv layers: every texture stored is loaded, and
// the drawing code takes only the layer's: the diffuse texture of slot 0 and the bank's texture
// option, no map of a slot beyond the layers.
TEST_F(MeshRuntimeOnGl, SlotsBeyondTheLayersAreLoadedAndNotDrawn) {
    writePng("skin", {255, 0, 0});
    writePng("other", {0, 0, 255});
    const Kym::ScenePtr scene = load("beyond", KyTest::KymFixture::slotsBeyondTheLayers);
    Kym::MeshInstance instance(scene, "Tri");
    instance.requestTextures();
    instance.createTextures();
    const Kym::MaterialRange& range = instance.mesh()->ranges[0];
    // Three texture slots are stored although the mesh has fewer uv layers. The loop shows that
    // all three have a texture, so the empty maps below come from the missing layers and not from
    // a failed load.
    ASSERT_EQ(range.textureSlots.size(), 3u);
    for (std::int16_t slot : range.textureSlots)
        EXPECT_TRUE(instance.texture(slot)) << slot;

    SceneState state;
    Kym::MeshDataProvider data(instance, range, *range.material, state);
    // The diffuse map comes from the first slot of the range, through the index stored there, and
    // not simply from texture 0 of the mesh.
    EXPECT_EQ(data.texture(), instance.texture(range.textureSlots[0]));
    EXPECT_FALSE(data.bumpMap());
    EXPECT_FALSE(data.ambientMap());
    EXPECT_FALSE(data.allLightMap());
    for (std::uint32_t aux : {0u, 1u, 2u})
        EXPECT_FALSE(data.auxMap(aux)) << aux;

    Kyed::Effect::ShaderBank::Options options;
    Kym::applyTextureLayers(options, *instance.mesh(), range, state);
    // The whole flag word is compared, so any extra option, such as one for a bump map without a
    // layer, would fail the test.
    EXPECT_EQ(options.flags, std::uint32_t{Kyed::Effect::ShaderBank::Options::Texture});
}

// Every material uniform and 80 skin matrices, used so that none is left out by the linker.
const char* const materialVertex = R"(#version 120
attribute vec4 sb_vertex;
attribute vec4 sb_bone_indices;
uniform mat4x3 sb_bone_matrices[80];
void main() {
    gl_Position = vec4(sb_bone_matrices[int(sb_bone_indices.x)] * sb_vertex, 1.0);
}
)";

// Nothing is drawn with this program; its uniforms are read back by name, so the colour has no
// meaning. A uniform added to the provider needs a term in these sums as well as an entry in the
// test's list.
const char* const materialFragment = R"(#version 120
uniform vec4 sb_front_color;
uniform vec4 sb_back_color;
uniform vec3 sb_front_specular;
uniform vec3 sb_back_specular;
uniform float sb_front_shininess;
uniform vec3 sb_emission;
uniform vec4 sb_reflection_tint;
uniform vec4 sb_refraction_tint;
uniform float sb_reflectivity;
uniform float sb_refractivity;
uniform float sb_refraction_ratio;
uniform float sb_alpha_test;
uniform float sb_bump_scale;
uniform sampler2D sb_texture;
void main() {
    vec4 sum = sb_front_color + sb_back_color + sb_reflection_tint + sb_refraction_tint;
    sum.rgb += sb_front_specular + sb_back_specular + sb_emission;
    sum.a += sb_front_shininess + sb_reflectivity + sb_refractivity + sb_refraction_ratio;
    sum.a += sb_alpha_test + sb_bump_scale;
    gl_FragColor = sum + texture2D(sb_texture, vec2(0.5));
}
)";

// 80 root bones, bone i in slot i with the matrix T(i, 2i, -i).
void eightyBones(KymWriter& w) {
    // The values are chosen to differ from one another where they can, such as 0.75, 0.25 and 3,
    // so a uniform filled from the wrong field shows up.
    w.materials(1, [](KymWriter& m, std::uint32_t) {
        m.word("red").word("dif_linear").floats({1, 0, 0}).word("alpha").f32(0.75f);
        m.word("spec_linear").floats({0.25f, 0.5f, 0.125f}).word("hard").i32(96);
        m.word("emit").f32(0.5f).word("alpha_test").f32(0.25f).word("bump_scale").f32(3);
    });
    std::vector<KymBone> bones;
    for (int i = 0; i < 80; ++i) {
        KymBone bone("b" + std::to_string(i), i);
        const float f = static_cast<float>(i);
        // Nine floats of axes, then the translation: bone 3 stands at (3, 6, -3). The bones have
        // no binding, so the skin matrix equals this matrix and can be foretold.
        bone.matrix = std::array<float, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, f, 2 * f, -f};
        bones.push_back(bone);
    }
    w.beginObject("mesh", "Crowd")
        .words("materials", {"red"})
        .words("uv_layers", {"diffuse"})
        .bones(bones);
    // The stride of 13 is eight floats of position, normal and uv, one slot with the four index
    // bytes, and four weights, for three vertices.
    w.skinnedVertices(13, std::vector<float>(3 * 8, 0), std::vector<std::uint8_t>(12, 0),
                      {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    w.faces({{1, 0, {""}}}, {{0, 1, 2}}).end();
}

TEST_F(MeshRuntimeOnGl, TheUniformProviderGivesTheMaterialAndEightyBoneMatrices) {
    const Kym::ScenePtr scene = load("crowd", eightyBones);
    Kym::MeshInstance instance(scene, "Crowd");
    // The skin matrices exist only after an evaluation. Eighty bones of twelve floats give 960.
    instance.evaluateAtFrame(0);
    ASSERT_EQ(instance.skinMatrices().size(), 80u * 12u);
    const Kym::Mesh& mesh = *instance.mesh();
    const Kym::MaterialRange& range = mesh.ranges[0];
    ASSERT_EQ(range.textureSlots, std::vector<std::int16_t>{-1});
    const Kym::Material& material = *range.material;

    const auto program = KyTest::linkedProgram(materialVertex, materialFragment);
    Kyed::Effect::ShaderBank::bindUniforms(*program);
    // Stored in the program before the provider runs and expected to read the same afterwards.
    const KyTest::UniformValues tint{"sb_reflection_tint", {1, 1, 1, 1}};
    KyTest::presetUniform(*program, tint, -1);
    const GLint sampler = glGetUniformLocation(program->id(), "sb_texture");
    {
        // glUniform1i acts on the current program, so this one is made current for just that call.
        // Unit 7 differs both from GL's initial 0 and from the provider's first unit 2, so any
        // write by the provider would be seen.
        const Kyed::Effect::Util::ScopedProgram current(program->id());
        glUniform1i(sampler, 7);
    }
    SceneState state;
    // Textures would be bound from unit 2 upwards and move nextUnit on. The only slot here is -1,
    // so the number stays 2.
    Kym::MeshUniformProvider provider(&state, 2, instance, range, material);
    provider.applyUniforms(program);
    EXPECT_EQ(provider.nextUnit(), 2) << "a slot of no texture binds nothing";

    const auto rgba = [](const Kyen::Rgba& c) { return std::vector<float>{c.r, c.g, c.b, c.a}; };
    const auto rgb = [](const Kyen::Rgba& c) { return std::vector<float>{c.r, c.g, c.b}; };
    // The list below compares with the material's own values, so it would also pass for a material
    // that was read as black. These two checks rule that out.
    ASSERT_GT(material.diffuse().r, 0.9f);
    ASSERT_EQ(material.diffuse().g, 0);
    const KyTest::UniformValues expected[] = {
        {"sb_front_color", rgba(material.diffuse())},
        {"sb_back_color", rgba(material.diffuse())},
        {"sb_front_specular", rgb(material.specular())},
        {"sb_back_specular", rgb(material.specular())},
        {"sb_front_shininess", {96}},
        {"sb_emission", rgb(material.emission())},
        tint,
        {"sb_refraction_tint", {1, 1, 1, 1}},
        {"sb_reflectivity", {material.reflectivity()}},
        {"sb_refractivity", {material.refractivity()}},
        {"sb_refraction_ratio", {material.refractionRatio()}},
        {"sb_alpha_test", {0.25f}},
        {"sb_bump_scale", {3}},
    };
    for (const KyTest::UniformValues& uniform : expected)
        KyTest::expectUniform(*program, uniform);
    GLint unit = -1;
    glGetUniformiv(program->id(), sampler, &unit);
    EXPECT_EQ(unit, 7) << "the sampler is left as it was";

    for (int i = 0; i < 80; ++i) {
        // Each element of the array has its own name and location, "sb_bone_matrices[79]" being
        // the last.
        const std::string name = "sb_bone_matrices[" + std::to_string(i) + "]";
        const GLint location = glGetUniformLocation(program->id(), name.c_str());
        ASSERT_GE(location, 0) << name;
        float actual[12] = {};
        glGetUniformfv(program->id(), location, actual);
        const float f = static_cast<float>(i);
        // A mat4x3 is four columns of three floats, which GL returns column by column, the same
        // order as the stored matrix: three axes, then the translation in elements 9 to 11.
        const float expectedSkin[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, f, 2 * f, -f};
        // An ASSERT stops at the first wrong element, where an EXPECT could print up to 960 lines.
        for (int k = 0; k < 12; ++k)
            ASSERT_EQ(actual[k], expectedSkin[k]) << name << " element " << k;
    }

    Kym::MeshDataProvider data(instance, range, material, state);
    EXPECT_FALSE(data.texture());
    EXPECT_FALSE(data.bumpMap());
    EXPECT_FALSE(data.auxMap(0));
}

TEST_F(MeshRuntimeOnGl, TheAttributeProviderPointsEachSuppliedAttributeOnceAndAllocatesNothing) {
    const Kym::ScenePtr scene = load("skinned", [](KymWriter& w) {
        KyTest::KymFixture::redMaterial(w);
        w.beginObject("mesh", "Skinned")
            .words("materials", {"red"})
            .words("uv_layers", {"diffuse", "bump"});
        w.bones({KymBone("root")});
        // The stride of 19 slots is 14 floats (position 3, normal 3, two uv pairs 4, tangent 4),
        // one slot of index bytes and four weights, so 76 bytes in all. All the values can be
        // constant, as the test looks at the pointers and draws nothing.
        w.skinnedVertices(19, std::vector<float>(3 * 14, 0), std::vector<std::uint8_t>(12, 0),
                          std::vector<float>(12, 0.25f));
        w.faces({{1, 0, {"", ""}}}, {{0, 1, 2}}).end();
    });
    Kym::MeshInstance instance(scene, "Skinned");
    instance.createBuffers();
    const auto program =
        KyTest::linkedProgram(KyTest::meshAttributeVertex, KyTest::meshAttributeFragment);
    Kyed::Effect::ShaderBank::bindAttributes(*program);
    SceneState state;
    // glVertexAttribPointer notes the buffer that is bound when it is called, so the vertex buffer
    // has to be bound before the provider runs, and the guard keeps it bound to the end of the
    // test.
    const BufferBindingGuard vertices(instance.vertexBuffer());

    struct Expected {
        const char* name;
        GLint size;
        GLenum type;
        std::uintptr_t offset;
    };
    // The offsets follow from the stride: the uv pairs start after six floats at byte 24 and 32,
    // the tangent at 40, the index bytes after 14 floats at 56, and the weights after those four
    // bytes at 60, ending at 76.
    const Expected supplied[] = {
        {"sb_vertex", 3, GL_FLOAT, 0},        {"sb_normal", 3, GL_FLOAT, 12},
        {"sb_tangent", 4, GL_FLOAT, 40},      {"sb_tex_coord", 2, GL_FLOAT, 24},
        {"sb_bump_coord", 2, GL_FLOAT, 32},   {"sb_bone_indices", 4, GL_UNSIGNED_BYTE, 56},
        {"sb_bone_weights", 4, GL_FLOAT, 60},
    };
    std::int32_t maxLocation = -1;
    {
        KyTest::GlCallCounter counter;
        Kym::MeshAttribProvider provider(instance, instance.mesh()->ranges[0], state);
        provider.bindAttributes(program);
        EXPECT_EQ(counter.count("glVertexAttribPointer"), std::size(supplied))
            << "none for the normal-map and auxiliary coordinates the mesh lacks";
        // Kept because the provider ends with this block, while the loop and the clean-up at the
        // end still need the highest location.
        maxLocation = provider.maxLocation;
    }
    for (const Expected& e : supplied) {
        SCOPED_TRACE(e.name);
        const GLint location = glGetAttribLocation(program->id(), e.name);
        ASSERT_GE(location, 0);
        EXPECT_LE(location, maxLocation);
        GLint value = 0;
        glGetVertexAttribiv(GLuint(location), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &value);
        EXPECT_EQ(value, GL_TRUE);
        glGetVertexAttribiv(GLuint(location), GL_VERTEX_ATTRIB_ARRAY_SIZE, &value);
        EXPECT_EQ(value, e.size);
        glGetVertexAttribiv(GLuint(location), GL_VERTEX_ATTRIB_ARRAY_TYPE, &value);
        EXPECT_EQ(GLenum(value), e.type);
        glGetVertexAttribiv(GLuint(location), GL_VERTEX_ATTRIB_ARRAY_STRIDE, &value);
        EXPECT_EQ(value, 76);
        // With a buffer bound, the pointer that GL keeps is a byte offset into it, which is why it
        // can be compared as a number.
        void* pointer = nullptr;
        glGetVertexAttribPointerv(GLuint(location), GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pointer), e.offset);
    }

    // Making the second provider is inside the measure too, so neither the constructor nor the
    // binding may allocate.
    const std::uint64_t before = totalAllocationCount();
    Kym::MeshAttribProvider again(instance, instance.mesh()->ranges[0], state);
    again.bindAttributes(program);
    EXPECT_EQ(totalAllocationCount(), before) << "binding allocates nothing";
    // Arrays left enabled would be read by the next draw, whatever program it uses, so the whole
    // range up to the highest location goes off.
    glStateCache.disableVertexAttribArrays(0, std::uint32_t(maxLocation));
}

// The strip of the instance tests: bone A (slot 0) posed at T(1, 0, 0) at frame 0 with its
// binding undone, bone B (slot 1) at T(1, 2, 0.5) turned a quarter about z.
void strip(KymWriter& w) {
    // B is filled completely before A takes its copy as a child. Its matrix is relative to A: (0,
    // 2, 0) on top of A's (1, 0, 0), with the location adding 0.5 in z, gives the place (1, 2,
    // 0.5).
    KymBone b("B", 1);
    b.matrix = std::array<float, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0};
    b.binding = std::array<float, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, -3, 0};
    b.location = std::array<float, 3>{0, 0, 0.5f};
    // A quaternion with w last: the half angle has sine and cosine sqrt(0.5), which is 45 degrees,
    // so the turn is 90 degrees and takes the x axis to +y and the y axis to -x.
    b.rotation = std::array<float, 4>{0, 0, std::sqrt(0.5f), std::sqrt(0.5f)};
    KymBone a("A", 0);
    a.matrix = std::array<float, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0};
    // Turned and shifted by (5, 6, 7) on purpose: if drawBones did not undo the binding, A's cross
    // would appear far from (1, 0, 0).
    a.binding = std::array<float, 12>{0, 1, 0, -1, 0, 0, 0, 0, 1, 5, 6, 7};
    a.children = {b};
    w.beginObject("mesh", "Strip").bones({a}).end();
}

// Black behind the lines, which neither the depth test nor blending changes.
void clearToBlack() {
    glStateCache.setDepthTestEnabled(false);
    glStateCache.setBlendEnabled(false);
    glStateCache.setClearColor4f(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

// The dominant channel of the brightest pixel within one pixel of (x, y): 'r', 'g', 'b' or 0.
char colourNear(int x, int y) {
    const std::vector<KyTest::Rgba8> pixels = KyTest::readPixels(x - 1, y - 1, 3, 3);
    char found = 0;
    int best = 0;
    for (const KyTest::Rgba8& p : pixels) {
        const int top = std::max({int(p.r), int(p.g), int(p.b)});
        // Only a brighter pixel replaces the best so far, so among equals the first one read
        // decides, and black pixels never count.
        if (top <= best)
            continue;
        best = top;
        found = p.r == top ? 'r' : p.g == top ? 'g' : 'b';
    }
    return best > 100 ? found : 0;
}

TEST_F(MeshRuntimeOnGl, DrawBonesPutsEachAxisCrossAtItsPosedFrameAndRestoresTheState) {
    const Kym::ScenePtr scene = load("strip", strip);
    Kym::MeshInstance instance(scene, "Strip");
    instance.evaluateAtFrame(0);

    const Kyed::Effect::Util::ScopedViewport viewport({0, 0, 256, 256});
    clearToBlack();

    // An oblique projection, a unit 32 pixels: x to the right, y up, z down to the left; points
    // fall on pixel centres.
    const float s = 0.25f;
    const float half = 1.0f / 256;
    // Stored by columns. The last column's 1/256 is half a pixel of the 256 wide view. For B's
    // head (1, 2, 0.5), x is 0.25 - 0.0625 = 0.1875, or 24 pixels right of 128, and y is 0.5 -
    // 0.0625 = 0.4375, or 56 pixels up: (152, 184).
    const float mvp[16] = {s, 0, 0, 0, 0, s, 0, 0, -s / 2, -s / 2, 0, 0, half, half, 0, 1};

    const auto other =
        KyTest::linkedProgram(KyTest::meshAttributeVertex, KyTest::meshAttributeFragment);
    // A foreign program, a foreign buffer and array 0 are put in place first, since restoring
    // shows only when there is something to restore that differs from the empty state.
    glStateCache.useProgram(other->id());
    const std::shared_ptr<Ky::HwBuffer> buffer = Ky::HwBuffer::create(GL_ARRAY_BUFFER);
    glStateCache.bindBuffer(buffer);
    glStateCache.setVertexAttribArrayEnabled(0, true);
    const std::uint32_t arraysBefore = glStateCache.vertexAttribArrays;

    Kym::drawBones(instance, mvp);

    EXPECT_EQ(glStateCache.program, other->id());
    EXPECT_EQ(glStateCache.bufferBinding(GL_ARRAY_BUFFER), buffer->id());
    EXPECT_EQ(glStateCache.vertexAttribArrays, arraysBefore);
    // The cache could agree with itself while the context had moved on, so the program and the
    // arrays are also asked from GL directly.
    GLint bound = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &bound);
    EXPECT_EQ(GLuint(bound), other->id());
    for (GLuint location = 0; location < 8; ++location) {
        GLint enabled = 0;
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        EXPECT_EQ(enabled != 0, location == 0) << "array " << location;
    }
    glStateCache.setVertexAttribArrayEnabled(0, false);
    glStateCache.bindBuffer(GL_ARRAY_BUFFER, 0);

    // Bone A's cross starts at (1, 0, 0): pixel (160, 128).
    EXPECT_EQ(colourNear(176, 128), 'r') << "x axis of A";
    EXPECT_EQ(colourNear(160, 144), 'g') << "y axis of A";
    // The z axis runs half as far in pixels as the others, from (160, 128) to (144, 112), so (152,
    // 120) is its middle, as (160, 144) is that of the y axis.
    EXPECT_EQ(colourNear(152, 120), 'b') << "z axis of A";
    // Bone B's starts at (1, 2, 0.5): pixel (152, 184); its x axis points along +y.
    EXPECT_EQ(colourNear(152, 200), 'r') << "x axis of B, turned";
    // B's y axis points along -x after the turn, from (152, 184) to (120, 184), and is looked at
    // halfway.
    EXPECT_EQ(colourNear(136, 184), 'g') << "y axis of B, turned";
    EXPECT_EQ(colourNear(128, 96), 0) << "nothing elsewhere";

    // The last cross drawn was B's: the inverse of its binding, a pure translation, is the
    // opposite translation.
    Kyed::Effect::DataBank bank(nullptr, -1);
    // Loading by this name gives the program that drawBones drew with, and a program keeps the
    // last values of its uniforms, so they can still be read after the drawing.
    const std::shared_ptr<Ky::Program> bones = Ky::Program::load("kym/bones.kyf", true, true, bank);
    ASSERT_TRUE(bones);
    KyTest::expectUniform(*bones,
                          {"u_inv_binding", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 3, 0, 1}});
    // The matrix must arrive unchanged: the pose and the inverse binding are separate uniforms and
    // are not multiplied into it beforehand.
    KyTest::expectUniform(*bones, {"u_mvp", std::vector<float>(mvp, mvp + 16)});
}

TEST_F(MeshRuntimeOnGl, ABoneWithoutASlotDrawsNothingButItsChildrenDo) {
    const Kym::ScenePtr scene = load("unslotted", [](KymWriter& w) {
        KymBone child("Child", 0);
        child.matrix = std::array<float, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0};
        // Made without a slot, so it counts for nothing in boneCount and has no matrix of its own
        // in the skin. It still takes part in the pose, and the walk has to go on to its child.
        KymBone root("Root");
        root.children = {child};
        w.beginObject("mesh", "Pair").bones({root}).end();
    });
    Kym::MeshInstance instance(scene, "Pair");
    ASSERT_EQ(instance.mesh()->boneCount, 1u);
    instance.evaluateAtFrame(0);

    const Kyed::Effect::Util::ScopedViewport viewport({0, 0, 256, 256});
    clearToBlack();
    const float half = 1.0f / 256;
    // The z column is zero, so a z axis shrinks to a point and cannot be mistaken for a line. One
    // unit is 32 pixels again.
    const float mvp[16] = {0.25f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0, 0, half, half, 0, 1};
    Kym::drawBones(instance, mvp);
    // The child's cross starts at (0, 1, 0): pixel (128, 160); the root's would start at (128, 128).
    EXPECT_EQ(colourNear(144, 160), 'r') << "x axis of the child";
    // A cross of the root would run from (128, 128) to (160, 128) and pass through this pixel. The
    // child's own axes start at row 160 and go right and up, so they cannot reach it.
    EXPECT_EQ(colourNear(144, 128), 0) << "no cross of the root";
}

} // namespace

} // namespace mesh_runtime_gl_test
