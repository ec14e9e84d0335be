/*
 * Lets a node stand in for another by forwarding stream calls to a stored target. A shared base
 * template keeps the target and handles rendering, linking and the empty input and property lists,
 * while small classes on top add the operations of one stream each. setLink stores a node only
 * after canLink has accepted it, and the typed accessor target() relies on that check. The target
 * is looked up at call time, so a new one takes effect with the next call, and a target that is
 * itself a link forwards again. The function at the end enters the classes in the registry in a
 * fixed order.
 */
#include "effect/core/graph/link_nodes.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/streams/color_func_source.h"
#include "effect/core/streams/color_source.h"
#include "effect/core/streams/draw_source.h"
#include "effect/core/streams/matrix_source.h"
#include "effect/core/streams/mesh_source.h"
#include "effect/core/streams/pixel_scene_source.h"
#include "effect/core/streams/pixel_source.h"
#include "effect/core/streams/scene_fbo_source.h"
#include "effect/core/streams/scene_shader_source.h"
#include "effect/core/streams/scene_source.h"
#include "effect/core/streams/shader_sources.h"
#include "effect/core/streams/texture_source.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/shaders/program.h"
#include "gfx/shaders/shader.h"

namespace Kyed::Effect {

namespace {

// What every link shares: no inputs, no properties, no instance name; a target of the link's
// Source type (not owned) to which rendering is passed on; the key that Self states.
template <class SourceType, class Self> class LinkBase : public SourceType {
public:
    const char* label() const override { return "link"; }
    // Node's default key is the label, which is the same text for all links, so each class has to
    // supply its own. Self is still incomplete when the base is instantiated, but this body is
    // compiled only later, when Self::key can be read.
    const char* typeKey() const override { return Self::key; }

    // Without a target the Source type's own preview runs on the link, which sees the link's
    // neutral answers.
    void render() override {
        // The qualified call in the else branch bypasses virtual dispatch; a plain render() there
        // would come straight back to this override and recurse without end.
        if (target_ != nullptr)
            target_->render();
        else
            SourceType::render();
    }

    // Has no fallback as render does: without a target the call does nothing.
    void renderAux(std::uint32_t index) override {
        if (target_ != nullptr)
            target_->renderAux(index);
    }

    // With a count of 0, a walk over inputs finds nothing below a link. The target's own graph is
    // reached only by walks that ask for linkedNode.
    std::uint32_t inputCount() const override { return 0; }
    std::uint32_t staticPropCount() const override { return 0; }
    std::uint32_t dynamicPropCount() const override { return 0; }
    // Never reached by a caller that respects the counts.
    Input* input(std::uint32_t) override { throw 0; }
    StaticProperty* staticProp(std::uint32_t) override { throw 0; }
    DynamicProperty* dynamicProp(std::uint32_t) override { throw 0; }

    // Stays true while no target is set, so a caller must still test linkedNode for null.
    bool isLink() const override { return true; }
    Node* linkedNode() const override { return target_; }

    // A null node fails the cast, so the inherited version refuses null and clearLink is the way
    // to drop a target. Another link of the same Source type passes, since it derives from that
    // type too; this is how chains of links arise.
    bool canLink(Node* node) const override { return dynamic_cast<SourceType*>(node) != nullptr; }

    bool setLink(Node* node) override {
        // A virtual call, so a class with a wider canLink, such as DrawLink, also widens what is
        // stored here. On refusal the old target and the old stamp both stay.
        if (!this->canLink(node))
            return false;
        // Setting the same target again succeeds without a new stamp, so modifiedSince does not
        // report a change that did not take place.
        if (node != target_)
            this->stamp();
        target_ = node;
        return true;
    }

    void clearLink() override {
        // Clearing an empty link is no change and must not take a new stamp.
        if (target_ == nullptr)
            return;
        this->stamp();
        target_ = nullptr;
    }

protected:
    // The target as the Source type, or null.
    SourceType* target() const { return static_cast<SourceType*>(target_); }

private:
    // Held as Node, not as SourceType, because DrawLink accepts nodes of other types. Only setLink
    // and clearLink write it, so it must be cleared or replaced before the target is deleted.
    Node* target_ = nullptr;
};

// Gets by with the base's render and renderAux, which need nothing beyond Node. Do not call
// target() in this class: its static_cast is valid only for nodes checked against the Source type,
// and canLink here lets through everything, null included.
class DrawLink : public LinkBase<DrawSource, DrawLink> {
public:
    static constexpr const char* key = "link.draw";
    static constexpr const char* olderKeys[] = {"link-draw"};
    // A drawing link stands for any node.
    bool canLink(Node*) const override { return true; }
};

class TextureLink : public LinkBase<TextureSource, TextureLink> {
public:
    static constexpr const char* key = "link.tex";
    static constexpr const char* olderKeys[] = {"link-tex"};
    // Hands on the target's own shared pointer, so both refer to one texture. Null can mean that
    // there is no target or that the target has no texture to give.
    std::shared_ptr<Ky::Texture> texture() override {
        return target() ? target()->texture() : nullptr;
    }
};

class ColorLink : public LinkBase<ColorSource, ColorLink> {
public:
    // This class has no olderKeys; the dashed key is its current one.
    static constexpr const char* key = "link-color";
    // Opaque black stands in for a missing target.
    Kyen::Rgba color() override { return target() ? target()->color() : Kyen::Rgba{0, 0, 0, 1}; }
};

// The link of one shader stage.
template <class StageSource, class Self>
class ShaderStageLink : public LinkBase<StageSource, Self> {
public:
    // The base depends on the template parameters, so target() is found only through this->.
    std::shared_ptr<Ky::Shader> shader() override {
        return this->target() ? this->target()->shader() : nullptr;
    }
};

// The stage is settled by the Source type: the inherited canLink looks for a VertexShaderSource,
// so a node that is only a fragment shader source is refused.
class VertexShaderLink : public ShaderStageLink<VertexShaderSource, VertexShaderLink> {
public:
    static constexpr const char* key = "link.shader.vertex";
    static constexpr const char* olderKeys[] = {"link-v-shader"};
};

class FragmentShaderLink : public ShaderStageLink<FragmentShaderSource, FragmentShaderLink> {
public:
    static constexpr const char* key = "link.shader.fragment";
    static constexpr const char* olderKeys[] = {"link-f-shader"};
};

class ShaderProgramLink : public LinkBase<ShaderProgramSource, ShaderProgramLink> {
public:
    static constexpr const char* key = "link.shader.program";
    // The older keys form an array because a class can have more than one, as here.
    static constexpr const char* olderKeys[] = {"link-shader", "link-program"};
    // Without a target the next unit is left as it is.
    std::shared_ptr<Ky::Program> bind(std::uint32_t firstUnit, std::uint32_t* nextUnit) override {
        return target() ? target()->bind(firstUnit, nextUnit) : nullptr;
    }
    std::shared_ptr<Ky::Program> program() override {
        return target() ? target()->program() : nullptr;
    }
};

class MatrixLink : public LinkBase<MatrixSource, MatrixLink> {
public:
    static constexpr const char* key = "link.matrix";
    static constexpr const char* olderKeys[] = {"link-matrix-op"};
    void apply() override {
        if (target())
            target()->apply();
    }
    // The array parameter is a pointer, so the target works directly on the caller's 16 floats.
    // Without a target they stay as they were, which makes an empty link act as the identity.
    void transform(float matrix[16]) override {
        if (target())
            target()->transform(matrix);
    }
    void matrixHook(std::uint32_t index, float matrix[16]) override {
        if (target())
            target()->matrixHook(index, matrix);
    }
};

class SceneLink : public LinkBase<SceneSource, SceneLink> {
public:
    static constexpr const char* key = "link.scene";
    static constexpr const char* olderKeys[] = {"link-scene"};
    // The state goes on by reference, so whatever the target changes in it is seen by the link's
    // caller.
    void drawScene(SceneState& state) override {
        if (target())
            target()->drawScene(state);
    }
};

class MeshLink : public LinkBase<MeshSource, MeshLink> {
public:
    static constexpr const char* key = "link-mesh";
    void drawMesh() override {
        if (target())
            target()->drawMesh();
    }
};

class ColorFuncLink : public LinkBase<ColorFuncSource, ColorFuncLink> {
public:
    static constexpr const char* key = "link.colorfn";
    static constexpr const char* olderKeys[] = {"link-colorfn"};
    // An empty link is the identity function: {0.2, 0.4, 0.6, 1} comes back as the same four
    // values.
    Kyen::Rgba apply(const Kyen::Rgba& color) override {
        return target() ? target()->apply(color) : color;
    }
};

class SceneShaderLink : public LinkBase<SceneShaderSource, SceneShaderLink> {
public:
    static constexpr const char* key = "link.shader.scene";
    static constexpr const char* olderKeys[] = {"link-sceneshader"};
    // A target whose revision is 0 looks the same as no target here; the stamp taken by setLink
    // still shows the change.
    std::uint16_t revision() override { return target() ? target()->revision() : 0; }
    ShaderBank::Options requirements(const SceneState& state) override {
        if (target())
            return target()->requirements(state);
        // The caller gets usable options even without a target, while shaders() then answers an
        // empty ScenePrograms. The options alone therefore do not show that the link is empty.
        return ShaderBank::Options(ShaderBank::Gouraud, ShaderBank::neutralOptionFlags);
    }
    Util::ScenePrograms shaders(const SceneState& state,
                                const ShaderBank::Options& options) override {
        return target() ? target()->shaders(state, options) : Util::ScenePrograms{};
    }
    std::uint32_t setupUniforms(const std::shared_ptr<Ky::Program>& program, SceneState& state,
                                std::uint32_t firstUnit, DataProvider* provider) override {
        if (target())
            return target()->setupUniforms(program, state, firstUnit, provider);
        // Without a target no uniform is set and neither program nor state is touched.
        return 0xFFFFFFFFu;
    }
};

class SceneFboLink : public LinkBase<SceneFboSource, SceneFboLink> {
public:
    static constexpr const char* key = "link.scenefbo";
    static constexpr const char* olderKeys[] = {"link-scenefbo"};
    std::shared_ptr<Ky::Texture> fbo(SceneState& state) override {
        return target() ? target()->fbo(state) : nullptr;
    }
    void renderInto(SceneState& state) override {
        if (target())
            target()->renderInto(state);
    }
};

class PixelLink : public LinkBase<PixelSource, PixelLink> {
public:
    static constexpr const char* key = "link.pixel";
    static constexpr const char* olderKeys[] = {"link-pixel"};
    std::shared_ptr<PixelBuffer> pixels(std::shared_ptr<PixelBuffer> buffer) override {
        // Only the chosen branch is evaluated, so the move cannot empty the buffer that the other
        // one returns. Without a target the caller gets its own buffer back, or null if it passed
        // null.
        return target() ? target()->pixels(std::move(buffer)) : buffer;
    }
};

class PixelSceneLink : public LinkBase<PixelSceneSource, PixelSceneLink> {
public:
    static constexpr const char* key = "link.pixelscene";
    static constexpr const char* olderKeys[] = {"link-pixelscene"};
    // Both pointers go on unread; what they point to is a matter between caller and target.
    void pixels(void* first, void* second) override {
        if (target())
            target()->pixels(first, second);
    }
};

// The link of one texture kind: stands only for a source of that kind.
template <class KindSource, class Self> class TextureKindLink : public LinkBase<KindSource, Self> {
public:
    std::shared_ptr<Ky::Texture> texture() override {
        return this->target() ? this->target()->texture() : nullptr;
    }
};

class Texture1dLink : public TextureKindLink<Texture1dSource, Texture1dLink> {
public:
    static constexpr const char* key = "link.tex.1d";
    static constexpr const char* olderKeys[] = {"link-tex-1d"};
};

class Texture2dLink : public TextureKindLink<Texture2dSource, Texture2dLink> {
public:
    static constexpr const char* key = "link.tex.2d";
    static constexpr const char* olderKeys[] = {"link-tex-2d"};
    std::shared_ptr<Ky::Texture> auxTexture(std::uint32_t index) override {
        return target() ? target()->auxTexture(index) : nullptr;
    }
    // Agrees with frameBuffer, which answers null without a target.
    bool hasFrameBuffer() override { return target() ? target()->hasFrameBuffer() : false; }
    void renderContent() override {
        if (target())
            target()->renderContent();
    }
    std::shared_ptr<Ky::FrameBuffer> frameBuffer() override {
        return target() ? target()->frameBuffer() : nullptr;
    }
};

class Texture3dLink : public TextureKindLink<Texture3dSource, Texture3dLink> {
public:
    static constexpr const char* key = "link.tex.3d";
    static constexpr const char* olderKeys[] = {"link-tex-3d"};
};

class TextureCubeLink : public TextureKindLink<TextureCubeSource, TextureCubeLink> {
public:
    // Both keys have a capital C, unlike the other link keys; a lower-case spelling would be a
    // different key.
    static constexpr const char* key = "link.tex.Cube";
    static constexpr const char* olderKeys[] = {"link-tex-Cube"};
};

// Each texture kind's link in list order: its older key, then its current one.
template <class... Links> void registerTextureKindLinks(NodeRegistry& registry) {
    ((registerOlderNodeKeys<Links>(registry), registerNodeKeys<Links>(registry)), ...);
}

} // namespace

// A link class takes effect only once it is listed here. Twelve of the 18 classes appear in both
// the dashed and the dotted group, the colour and mesh links only in the first, and the four
// texture kinds in pairs at the end.
void registerLinkNodes(NodeRegistry& registry) {
    // The dashed keys first: the older keys of most links, the only keys of the colour and mesh
    // links.
    registerOlderNodeKeys<DrawLink, TextureLink>(registry);
    // Registered between the neighbouring older keys by a call of its own, because its dashed text
    // is in key and not in olderKeys.
    registerNodeKeys<ColorLink>(registry);
    registerOlderNodeKeys<VertexShaderLink, FragmentShaderLink, ShaderProgramLink, MatrixLink,
                          SceneLink>(registry);
    registerNodeKeys<MeshLink>(registry);
    registerOlderNodeKeys<ColorFuncLink, SceneShaderLink, SceneFboLink, PixelLink, PixelSceneLink>(
        registry);
    // Then the dotted keys; the links of the texture kinds come last, each with its dashed key
    // first.
    registerNodeKeys<DrawLink, TextureLink, VertexShaderLink, FragmentShaderLink, ShaderProgramLink,
                     MatrixLink, SceneLink, ColorFuncLink, SceneShaderLink, SceneFboLink, PixelLink,
                     PixelSceneLink>(registry);
    // The comma fold runs strictly left to right, giving link-tex-1d, link.tex.1d, link-tex-2d,
    // link.tex.2d and so on, eight keys in all.
    registerTextureKindLinks<Texture1dLink, Texture2dLink, Texture3dLink, TextureCubeLink>(
        registry);
}

} // namespace Kyed::Effect
