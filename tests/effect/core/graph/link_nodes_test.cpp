/*
 * Checks the link nodes, which stand in for another node of the same Source type and pass its
 * operations on. A table drives one parameterised suite through the registry keys and asks each
 * link for its neutral answers while it has no target. The fixture tests then give links small
 * recording targets and check what is forwarded, which targets are accepted, when the change stamp
 * moves and which sinks a link may feed. Links come from a registry that registerLinkNodes has to
 * fill first.
 */
#include "tests/effect/core/node_test_support.h"

#include "effect/core/graph/graph_walks.h"
#include "effect/core/graph/link_nodes.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/streams/color_func_source.h"
#include "effect/core/streams/matrix_source.h"
#include "effect/core/streams/mesh_source.h"
#include "effect/core/streams/pixel_scene_source.h"
#include "effect/core/streams/pixel_source.h"
#include "effect/core/streams/scene_fbo_source.h"
#include "effect/core/streams/scene_shader_source.h"
#include "effect/core/streams/scene_source.h"
#include "effect/core/streams/shader_sources.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

namespace link_nodes_test {

using namespace NodeTest;

namespace {

class Links : public ::testing::Test {
protected:
    Links() { registerLinkNodes(registry); }
    // The key goes into the failure message because one test often makes several links.
    std::unique_ptr<Node> make(const char* key) {
        auto node = registry.create(key);
        EXPECT_NE(node, nullptr) << key;
        return node;
    }
    NodeRegistry registry;
};

// Each link key, its class's type key and Source type, and its neutral answers without a target.
struct NeutralCase {
    const char* key;
    const char* typeKey;
    StreamType stream;
    std::function<void(Node&)> check;
};

// The registry returns plain nodes, so the cast both checks that the link implements the Source
// interface T and gives access to its operations.
template <class T> T& as(Node& node) {
    T* typed = dynamic_cast<T*>(&node);
    EXPECT_NE(typed, nullptr);
    return *typed;
}

// Many links answer to a dashed and a dotted key, and the type key column shows which one the
// class itself reports. For example, link-tex creates a node whose type key is link.tex, while
// link-color has only the dashed form. A row with an empty check either has no value to ask for or
// shares its type key with a row that does the asking.
const NeutralCase neutralCases[] = {
    {"link-draw", "link.draw", streamTypeOf<StreamType_draw>(), [](Node&) {}},
    {"link.draw", "link.draw", streamTypeOf<StreamType_draw>(), [](Node&) {}},
    {"link-tex", "link.tex", streamTypeOf<StreamType_texture>(),
     [](Node& n) { EXPECT_EQ(as<TextureSource>(n).texture(), nullptr); }},
    {"link.tex", "link.tex", streamTypeOf<StreamType_texture>(),
     [](Node& n) { EXPECT_EQ(as<TextureSource>(n).texture(), nullptr); }},
    {"link-color", "link-color", streamTypeOf<StreamType_color>(),
     [](Node& n) {
         // The neutral colour is opaque black: the alpha is 1, not 0.
         const Kyen::Rgba c = as<ColorSource>(n).color();
         EXPECT_EQ(c.r, 0.0f);
         EXPECT_EQ(c.g, 0.0f);
         EXPECT_EQ(c.b, 0.0f);
         EXPECT_EQ(c.a, 1.0f);
     }},
    {"link-v-shader", "link.shader.vertex", streamTypeOf<StreamType_vshader>(),
     [](Node& n) { EXPECT_EQ(as<VertexShaderSource>(n).shader(), nullptr); }},
    {"link.shader.vertex", "link.shader.vertex", streamTypeOf<StreamType_vshader>(),
     [](Node& n) { EXPECT_EQ(as<VertexShaderSource>(n).shader(), nullptr); }},
    {"link-f-shader", "link.shader.fragment", streamTypeOf<StreamType_fshader>(),
     [](Node& n) { EXPECT_EQ(as<FragmentShaderSource>(n).shader(), nullptr); }},
    {"link.shader.fragment", "link.shader.fragment", streamTypeOf<StreamType_fshader>(),
     [](Node& n) { EXPECT_EQ(as<FragmentShaderSource>(n).shader(), nullptr); }},
    {"link-shader", "link.shader.program", streamTypeOf<StreamType_program>(),
     [](Node& n) {
         // 99 is a marker value: it would change if bind wrote through the pointer. The call after
         // it passes null for the same argument, which must be accepted too.
         std::uint32_t next = 99;
         EXPECT_EQ(as<ShaderProgramSource>(n).bind(3, &next), nullptr);
         EXPECT_EQ(next, 99u); // not written
         EXPECT_EQ(as<ShaderProgramSource>(n).bind(3, nullptr), nullptr);
         EXPECT_EQ(as<ShaderProgramSource>(n).program(), nullptr);
     }},
    {"link-program", "link.shader.program", streamTypeOf<StreamType_program>(), [](Node&) {}},
    {"link.shader.program", "link.shader.program", streamTypeOf<StreamType_program>(),
     [](Node&) {}},
    {"link-matrix-op", "link.matrix", streamTypeOf<StreamType_matrix>(),
     [](Node& n) {
         // Each element holds its own index, so a change to any one of the sixteen shows up.
         // Without a target the matrix has to pass through both calls unaltered.
         float matrix[16];
         for (int i = 0; i < 16; ++i)
             matrix[i] = float(i);
         as<MatrixSource>(n).transform(matrix);
         as<MatrixSource>(n).matrixHook(1, matrix);
         for (int i = 0; i < 16; ++i)
             EXPECT_EQ(matrix[i], float(i));
     }},
    {"link.matrix", "link.matrix", streamTypeOf<StreamType_matrix>(), [](Node&) {}},
    {"link-scene", "link.scene", streamTypeOf<StreamType_scene>(),
     [](Node& n) {
         SceneState state;
         as<SceneSource>(n).drawScene(state);
         EXPECT_EQ(state.mode, SceneState::NormalPass);
     }},
    {"link.scene", "link.scene", streamTypeOf<StreamType_scene>(), [](Node&) {}},
    {"link-mesh", "link-mesh", streamTypeOf<StreamType_mesh>(),
     [](Node& n) { as<MeshSource>(n).drawMesh(); }},
    {"link-colorfn", "link.colorfn", streamTypeOf<StreamType_color_func>(),
     [](Node& n) {
         // The input comes back as it was. The values -1.5 and 7 lie outside 0 to 1 on purpose, so
         // clamping would be noticed.
         const Kyen::Rgba out = as<ColorFuncSource>(n).apply({-1.5f, 0.25f, 7.0f, 0.5f});
         EXPECT_EQ(out.r, -1.5f);
         EXPECT_EQ(out.g, 0.25f);
         EXPECT_EQ(out.b, 7.0f);
         EXPECT_EQ(out.a, 0.5f);
     }},
    {"link.colorfn", "link.colorfn", streamTypeOf<StreamType_color_func>(), [](Node&) {}},
    {"link-sceneshader", "link.shader.scene", streamTypeOf<StreamType_scene_shader>(),
     [](Node& n) {
         auto& source = as<SceneShaderSource>(n);
         SceneState state;
         EXPECT_EQ(source.revision(), 0);
         // The options a link asks for without a target are fixed values; flags is the only one of
         // the four that is not zero.
         const ShaderBank::Options options = source.requirements(state);
         EXPECT_EQ(options.model, 0);
         EXPECT_EQ(options.flags, 0x140000du);
         EXPECT_EQ(options.lightMapMask, 0);
         EXPECT_EQ(options.bones, 0);
         // The result is a full set of programs with each of the four entries null, so a caller
         // can test the entries one by one.
         const Util::ScenePrograms programs = source.shaders(state, options);
         EXPECT_EQ(programs.main, nullptr);
         EXPECT_EQ(programs.depth, nullptr);
         EXPECT_EQ(programs.perspectiveVariance, nullptr);
         EXPECT_EQ(programs.orthographicVariance, nullptr);
         // The neutral answer is the value with all 32 bits set, so it differs both from zero and
         // from the 2 passed in.
         EXPECT_EQ(source.setupUniforms(nullptr, state, 2, nullptr), 0xFFFFFFFFu);
     }},
    {"link.shader.scene", "link.shader.scene", streamTypeOf<StreamType_scene_shader>(),
     [](Node&) {}},
    {"link-scenefbo", "link.scenefbo", streamTypeOf<StreamType_scene_fbo>(),
     [](Node& n) {
         SceneState state;
         EXPECT_EQ(as<SceneFboSource>(n).fbo(state), nullptr);
         // Nothing can be read back from this call; the test is that it returns without a target
         // to render.
         as<SceneFboSource>(n).renderInto(state);
     }},
    {"link.scenefbo", "link.scenefbo", streamTypeOf<StreamType_scene_fbo>(), [](Node&) {}},
    {"link-pixel", "link.pixel", streamTypeOf<StreamType_pixel>(),
     [](Node& n) {
         // The caller's buffer comes back as the same object, not as a copy or a new buffer, and a
         // null buffer comes back as null.
         auto buffer = std::make_shared<PixelSource::PixelBuffer>();
         EXPECT_EQ(as<PixelSource>(n).pixels(buffer), buffer);
         EXPECT_EQ(as<PixelSource>(n).pixels(nullptr), nullptr);
     }},
    {"link.pixel", "link.pixel", streamTypeOf<StreamType_pixel>(), [](Node&) {}},
    {"link-pixelscene", "link.pixelscene", streamTypeOf<StreamType_pixel_scene>(),
     [](Node& n) { as<PixelSceneSource>(n).pixels(nullptr, nullptr); }},
    {"link.pixelscene", "link.pixelscene", streamTypeOf<StreamType_pixel_scene>(), [](Node&) {}},
    {"link-tex-1d", "link.tex.1d", Texture1dSource::staticStreamType(),
     [](Node& n) { EXPECT_EQ(as<Texture1dSource>(n).texture(), nullptr); }},
    {"link.tex.1d", "link.tex.1d", Texture1dSource::staticStreamType(), [](Node&) {}},
    {"link-tex-2d", "link.tex.2d", Texture2dSource::staticStreamType(),
     [](Node& n) {
         auto& source = as<Texture2dSource>(n);
         EXPECT_EQ(source.texture(), nullptr);
         EXPECT_EQ(source.auxTexture(1), nullptr);
         EXPECT_FALSE(source.hasFrameBuffer());
         // Rendering without a target must be harmless and must not make a frame buffer appear,
         // which the next line checks.
         source.renderContent();
         EXPECT_EQ(source.frameBuffer(), nullptr);
     }},
    {"link.tex.2d", "link.tex.2d", Texture2dSource::staticStreamType(), [](Node&) {}},
    {"link-tex-3d", "link.tex.3d", Texture3dSource::staticStreamType(),
     [](Node& n) { EXPECT_EQ(as<Texture3dSource>(n).texture(), nullptr); }},
    {"link.tex.3d", "link.tex.3d", Texture3dSource::staticStreamType(), [](Node&) {}},
    {"link-tex-Cube", "link.tex.Cube", TextureCubeSource::staticStreamType(),
     [](Node& n) { EXPECT_EQ(as<TextureCubeSource>(n).texture(), nullptr); }},
    {"link.tex.Cube", "link.tex.Cube", TextureCubeSource::staticStreamType(), [](Node&) {}},
};

// The fixture is built anew for each row of the table, so no link or registry state carries over
// from one key to the next.
class LinkNeutralAnswers : public ::testing::TestWithParam<NeutralCase> {
protected:
    LinkNeutralAnswers() { registerLinkNodes(registry); }
    NodeRegistry registry;
};

TEST_P(LinkNeutralAnswers, WithoutATarget) {
    const NeutralCase& c = GetParam();
    auto link = registry.create(c.key);
    ASSERT_NE(link, nullptr);
    // The type key is that of the class, not necessarily the key used to create the node.
    EXPECT_STREQ(link->typeKey(), c.typeKey);
    EXPECT_STREQ(link->label(), "link");
    // Both are C strings, so this compares pointers: name() hands out the very string that label()
    // returns.
    EXPECT_EQ(link->name(), link->label());
    EXPECT_EQ(link->streamType(), c.stream);
    EXPECT_TRUE(link->isLink());
    EXPECT_EQ(link->linkedNode(), nullptr);
    EXPECT_EQ(link->inputCount(), 0u);
    EXPECT_EQ(link->staticPropCount(), 0u);
    EXPECT_EQ(link->dynamicPropCount(), 0u);
    // A link has no inputs or properties, and asking for one by index throws an int, so callers
    // must check the counts first.
    EXPECT_THROW(link->input(0), int);
    EXPECT_THROW(link->staticProp(0), int);
    EXPECT_THROW(link->dynamicProp(0), int);
    // With no target to receive it, the call must simply do nothing.
    link->renderAux(0);
    c.check(*link);
}

TEST_P(LinkNeutralAnswers, TheRecordHoldsNoNameAndNothingElse) {
    auto link = registry.create(GetParam().key);
    link->setName("ignored");
    // The name set above is dropped: the record begins with length 0 and an empty line where the
    // name would be.
    EXPECT_EQ(nodeRecord(*link, Encoding::Text), "0\n\n0\n");
    // This record carries a name of length 4. Reading must accept it, yet the link goes on calling
    // itself by its label.
    readNodeRecord(*link, "4\nname\n0\n", Encoding::Text, 1);
    EXPECT_STREQ(link->name(), "link");
}

// The test names must be unique and may hold only letters, digits and underscores. link-tex-2d
// becomes link_tex_2d and link.tex.2d becomes link__tex__2d; with a single underscore for both,
// the two would collide.
INSTANTIATE_TEST_SUITE_P(EveryKey, LinkNeutralAnswers, ::testing::ValuesIn(neutralCases),
                         [](const auto& info) {
                             // Dashed keys get '_', dotted keys "__".
                             std::string name;
                             for (char c : std::string(info.param.key)) {
                                 // std::isalnum is undefined for negative values other than EOF,
                                 // which a plain char may hold, hence the cast.
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     name += c;
                                 else
                                     name += c == '.' ? "__" : "_";
                             }
                             return name;
                         });

// ---- Targets ----

class Matrix : public NodeImpl<MatrixSource, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
                               Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "matrix"; }
    // transform and matrixHook change different elements by different amounts, 12 by 2 and 13 by
    // 3, so the result tells which of the two calls arrived.
    void transform(float matrix[16]) override { matrix[12] += 2; }
    void matrixHook(std::uint32_t index, float matrix[16]) override {
        ++hooks;
        lastHook = int(index);
        matrix[13] += 3;
    }
    void renderAux(std::uint32_t index) override { lastAux = int(index); }
    int hooks = 0;
    // -1 stands for no call yet. The index is stored as an int so that it cannot be confused with
    // a real index such as 0.
    int lastHook = -1;
    int lastAux = -1;
};

class ColorFunc : public NodeImpl<ColorFuncSource, Detail::EmptyTypes<void>,
                                  Detail::EmptyTypes<void>, Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "invert"; }
    // Inverts the three colour channels and leaves alpha alone: a red of 0.25 becomes 0.75.
    Kyen::Rgba apply(const Kyen::Rgba& c) override { return {1 - c.r, 1 - c.g, 1 - c.b, c.a}; }
};

// Remembers the state each call was given.
class SceneFbo : public NodeImpl<SceneFboSource, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
                                 Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "fbo.scene"; }
    // Null is also what a link without a target answers, so the return value proves nothing. The
    // stored address of the state shows that the call arrived.
    std::shared_ptr<Ky::Texture> fbo(SceneState& state) override {
        fboState = &state;
        return nullptr;
    }
    void renderInto(SceneState& state) override { renderState = &state; }
    SceneState* fboState = nullptr;
    SceneState* renderState = nullptr;
};

TEST_F(Links, PassEveryOperationToTheirTarget) {
    // The targets in this test are locals declared before their links, so they outlive them. The
    // link must not delete its target.
    Matrix matrix;
    auto link = make("link.matrix");
    ASSERT_TRUE(link->setLink(&matrix));
    EXPECT_EQ(link->linkedNode(), &matrix);
    float m[16] = {};
    as<MatrixSource>(*link).transform(m);
    as<MatrixSource>(*link).matrixHook(9, m);
    link->renderAux(5);
    // The matrix started at zero, so 2 and 3 mean that each operation ran exactly once.
    EXPECT_EQ(m[12], 2.0f);
    EXPECT_EQ(m[13], 3.0f);
    EXPECT_EQ(matrix.hooks, 1);
    EXPECT_EQ(matrix.lastHook, 9);
    EXPECT_EQ(matrix.lastAux, 5);

    TestColorSource color({0.1f, 0.2f, 0.3f, 0.4f});
    auto colorLink = make("link-color");
    ASSERT_TRUE(colorLink->setLink(&color));
    EXPECT_EQ(as<ColorSource>(*colorLink).color().b, 0.3f);

    ColorFunc invert;
    auto funcLink = make("link.colorfn");
    // Both keys name the same class, so a link made with one can be the target of a link made with
    // the other.
    auto chained = make("link-colorfn");
    ASSERT_TRUE(funcLink->setLink(&invert));
    ASSERT_TRUE(chained->setLink(funcLink.get()));
    // The call passes through two links before it reaches the target, where 1 - 0.25 gives 0.75.
    // These values are exact in binary, so comparing for equality is fine.
    EXPECT_EQ(as<ColorFuncSource>(*chained).apply({0.25f, 0, 1, 1}).r, 0.75f);
    EXPECT_EQ(resolveLink(chained.get()), &invert);

    SceneFbo sceneFbo;
    auto fboLink = make("link.scenefbo");
    ASSERT_TRUE(fboLink->setLink(&sceneFbo));
    SceneState state;
    as<SceneFboSource>(*fboLink).fbo(state);
    as<SceneFboSource>(*fboLink).renderInto(state);
    // The addresses must match: the target has to work on the caller's state and not on a copy.
    EXPECT_EQ(sceneFbo.fboState, &state);
    EXPECT_EQ(sceneFbo.renderState, &state);
}

TEST_F(Links, AcceptTargetsOfTheirSourceTypeOnly) {
    TestTexture<Texture2dSource> flat;
    TestTexture<TextureCubeSource> cube;
    TestColorSource color;
    DrawNode draw;

    auto flatLink = make("link.tex.2d");
    EXPECT_TRUE(flatLink->canLink(&flat));
    EXPECT_FALSE(flatLink->canLink(&cube));
    // A refused target leaves the link as it was, here still without one.
    EXPECT_FALSE(flatLink->setLink(&cube));
    EXPECT_EQ(flatLink->linkedNode(), nullptr);
    // Null is refused too, so this kind of link is emptied through clearLink and not through
    // setLink.
    EXPECT_FALSE(flatLink->canLink(nullptr));
    EXPECT_FALSE(flatLink->setLink(nullptr));

    auto anyTexture = make("link.tex");
    // The general texture link takes any of the more specific textures, and a second call replaces
    // the first target. The refused colour source then leaves flat in place.
    EXPECT_TRUE(anyTexture->setLink(&cube));
    EXPECT_TRUE(anyTexture->setLink(&flat));
    EXPECT_FALSE(anyTexture->setLink(&color));
    EXPECT_EQ(anyTexture->linkedNode(), &flat);

    // A link of a kind accepts a link of the same kind.
    auto flatLink2 = make("link-tex-2d");
    // flatLink has no target of its own at this point; its Source type alone decides.
    EXPECT_TRUE(flatLink2->setLink(flatLink.get()));

    auto drawLink = make("link.draw");
    // The draw link is the exception: it accepts null as well as nodes of quite different Source
    // types.
    EXPECT_TRUE(drawLink->canLink(nullptr));
    // The list type is spelled out because the addresses have different types and no common one
    // could be deduced.
    for (Node* node : std::initializer_list<Node*>{&flat, &cube, &color, &draw})
        EXPECT_TRUE(drawLink->setLink(node));
}

TEST_F(Links, StampOnlyWhenTheTargetChanges) {
    PinnedClock clock(10);
    TestColorSource first, second;
    auto link = make("link-color");
    EXPECT_EQ(link->changeStamp(), 10u);

    // Each step moves the clock on first, so the stamp shows whether that very call counted as a
    // change. The stamp stays at 20 while the clock already reads 30, until the second target is
    // set.
    PinnedClock::now = 20;
    EXPECT_TRUE(link->setLink(&first));
    EXPECT_EQ(link->changeStamp(), 20u);
    PinnedClock::now = 30;
    EXPECT_TRUE(link->setLink(&first)); // the same target: no new stamp
    EXPECT_EQ(link->changeStamp(), 20u);
    EXPECT_FALSE(link->setLink(nullptr)); // refused: nothing changes
    EXPECT_EQ(link->changeStamp(), 20u);
    EXPECT_EQ(link->linkedNode(), &first);
    EXPECT_TRUE(link->setLink(&second));
    EXPECT_EQ(link->changeStamp(), 30u);

    PinnedClock::now = 40;
    // Removing a target is a change like setting one, so it takes a new stamp, but only if there
    // was a target to remove.
    link->clearLink();
    EXPECT_EQ(link->linkedNode(), nullptr);
    EXPECT_EQ(link->changeStamp(), 40u);
    PinnedClock::now = 50;
    link->clearLink(); // nothing to clear: no stamp
    EXPECT_EQ(link->changeStamp(), 40u);
}

TEST_F(Links, ADrawLinkSetToNullStampsAndClearsItsTarget) {
    PinnedClock clock(10);
    DrawNode draw;
    auto link = make("link-draw");
    PinnedClock::now = 20;
    // The call succeeds, but the target was null before and after, so the stamp stays at 10
    // although the clock reads 20.
    EXPECT_TRUE(link->setLink(nullptr)); // no target yet: nothing changes
    EXPECT_EQ(link->changeStamp(), 10u);
    EXPECT_TRUE(link->setLink(&draw));
    PinnedClock::now = 30;
    // For a draw link, setting null over an existing target has the same effect as clearLink, new
    // stamp included.
    EXPECT_TRUE(link->setLink(nullptr));
    EXPECT_EQ(link->linkedNode(), nullptr);
    EXPECT_EQ(link->changeStamp(), 30u);
}

TEST_F(Links, ConnectAsTheirSourceType) {
    // A link connects by the stream type it stands for, even without a target: the cube link fits
    // a cube sink and the general texture sink but not a 2D one.
    auto link = make("link-tex-Cube");
    Texture2dSink flat;
    TextureCubeSink cube;
    SinkImpl<StreamType_texture, TextureSource> any;
    EXPECT_FALSE(link->connect(&flat));
    EXPECT_TRUE(link->connect(&cube));
    EXPECT_TRUE(link->connect(&any));
}

} // namespace

} // namespace link_nodes_test
