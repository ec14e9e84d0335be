/*
 * Provides placeholder nodes that can stand where a node of a given source type is expected and
 * hand the work to a target node assigned later. LinkBase holds the target pointer, checks and
 * changes it through setLink and clearLink, and forwards rendering. The derived classes forward
 * the calls specific to their source type and choose a neutral answer while no target is set: a
 * null pointer, an unchanged argument or no action. Targets are looked up anew on each call, so a
 * changed target takes effect at the next one. registerLinkNodes makes the classes creatable by
 * name.
 */
#include "effect/core/link_nodes.h"

#include "effect/core/color_func_source.h"
#include "effect/core/color_source.h"
#include "effect/core/draw_source.h"
#include "effect/core/matrix_source.h"
#include "effect/core/mesh_source.h"
#include "effect/core/node_factory.h"
#include "effect/core/node_registry.h"
#include "effect/core/pixel_scene_source.h"
#include "effect/core/pixel_source.h"
#include "effect/core/scene_fbo_source.h"
#include "effect/core/scene_shader_source.h"
#include "effect/core/scene_source.h"
#include "effect/core/shader_sources.h"
#include "effect/core/texture_source.h"
#include "gfx/frame_buffer.h"
#include "gfx/program.h"
#include "gfx/shader.h"
#include "gfx/texture.h"

namespace Kyed::Effect {

namespace {

// What every link shares: no inputs, no properties, no instance name; a target of the link's
// Source type (not owned) to which rendering is passed on.
template <class SourceType> class LinkBase : public SourceType {
public:
    const char* label() const override { return "link"; }

    // Without a target the Source type's own preview runs on the link, which sees the link's
    // neutral answers.
    void render() override {
        // The call goes through Node's own virtual function and needs no cast to SourceType, which
        // is what lets a DrawLink render a node of an unrelated type.
        if (target_ != nullptr)
            target_->render();
        else
            SourceType::render();
    }

    // Unlike render, this has no fallback: without a target nothing is drawn, whatever the index.
    void renderAux(std::uint32_t index) override {
        if (target_ != nullptr)
            target_->renderAux(index);
    }

    // The three counts describe the link itself, not its target. A caller that wants the target's
    // inputs or properties has to go through linkedNode().
    std::uint32_t inputCount() const override { return 0; }
    std::uint32_t staticPropCount() const override { return 0; }
    std::uint32_t dynamicPropCount() const override { return 0; }
    // Never reached by a caller that respects the counts.
    Input* input(std::uint32_t) override { throw 0; }
    StaticProperty* staticProp(std::uint32_t) override { throw 0; }
    DynamicProperty* dynamicProp(std::uint32_t) override { throw 0; }

    bool isLink() const override { return true; }
    // Gives the direct target, or null while unset. If that target is itself a link, the caller
    // gets that link and must ask again to reach the node behind it.
    Node* linkedNode() const override { return target_; }

    // Decides by the dynamic type, so a link of the same SourceType is accepted as well and calls
    // then pass through both. A null node fails the cast and is refused, so setLink(nullptr)
    // returns false and keeps the old target; use clearLink to drop it.
    bool canLink(Node* node) const override { return dynamic_cast<SourceType*>(node) != nullptr; }

    // Returns whether the node was accepted; a refused node changes nothing. The link does not
    // keep the node alive, so the node must outlive the link or be removed with clearLink before
    // it is destroyed.
    bool setLink(Node* node) override {
        // The check is virtual, so an override such as DrawLink's decides here. It also upholds
        // what target() relies on: that the stored node really is a SourceType.
        if (!this->canLink(node))
            return false;
        // Only a real change is stamped; setting the same node again succeeds without one. The
        // this-> is required because stamp comes from a base class that depends on the template
        // parameter.
        if (node != target_)
            this->stamp();
        target_ = node;
        return true;
    }

    void clearLink() override {
        // Clearing an unset link returns early and so leaves no stamp.
        if (target_ == nullptr)
            return;
        this->stamp();
        target_ = nullptr;
    }

protected:
    // The target as the Source type, or null.
    SourceType* target() const { return static_cast<SourceType*>(target_); }

private:
    // Kept as a plain Node so that DrawLink can hold nodes of other types. Outside DrawLink it is
    // null or a node that passed the cast in canLink, which makes the unchecked cast in target()
    // valid.
    Node* target_ = nullptr;
};

// Forwards only through LinkBase's render calls. Do not call target() in this class: the stored
// node need not be a DrawSource, and the static cast would then be invalid. As canLink also
// accepts null, setLink(nullptr) clears this link and returns true.
class DrawLink : public LinkBase<DrawSource> {
public:
    const char* typeKey() const override { return "link.draw"; }
    // A drawing link stands for any node.
    bool canLink(Node*) const override { return true; }
};

class TextureLink : public LinkBase<TextureSource> {
public:
    const char* typeKey() const override { return "link.tex"; }
    std::shared_ptr<Ky::Texture> texture() override {
        return target() ? target()->texture() : nullptr;
    }
};

class ColorLink : public LinkBase<ColorSource> {
public:
    const char* typeKey() const override { return "link-color"; }
    // Without a target the answer is black with a fourth component of 1, not a fully zero colour.
    Kyen::Rgba color() override { return target() ? target()->color() : Kyen::Rgba{0, 0, 0, 1}; }
};

class VertexShaderLink : public LinkBase<VertexShaderSource> {
public:
    const char* typeKey() const override { return "link.shader.vertex"; }
    std::shared_ptr<Ky::Shader> shader() override {
        return target() ? target()->shader() : nullptr;
    }
};

class FragmentShaderLink : public LinkBase<FragmentShaderSource> {
public:
    const char* typeKey() const override { return "link.shader.fragment"; }
    std::shared_ptr<Ky::Shader> shader() override {
        return target() ? target()->shader() : nullptr;
    }
};

class ShaderProgramLink : public LinkBase<ShaderProgramSource> {
public:
    const char* typeKey() const override { return "link.shader.program"; }
    // Without a target the next unit is left as it is.
    std::shared_ptr<Ky::Program> bind(std::uint32_t firstUnit, std::uint32_t* nextUnit) override {
        // Both arguments go on untouched, so the target numbers its units from the same firstUnit
        // as if it had been called directly.
        return target() ? target()->bind(firstUnit, nextUnit) : nullptr;
    }
    std::shared_ptr<Ky::Program> program() override {
        return target() ? target()->program() : nullptr;
    }
};

class MatrixLink : public LinkBase<MatrixSource> {
public:
    const char* typeKey() const override { return "link.matrix"; }
    void apply() override {
        if (target())
            target()->apply();
    }
    // Without a target the caller's 16 floats stay as they are, so an unset link acts as an
    // identity step in a chain of matrix operations.
    void transform(float matrix[16]) override {
        if (target())
            target()->transform(matrix);
    }
    void matrixHook() override {
        if (target())
            target()->matrixHook();
    }
};

class SceneLink : public LinkBase<SceneSource> {
public:
    const char* typeKey() const override { return "link.scene"; }
    // The state is passed by reference, so changes the target makes to it are seen by the caller;
    // without a target it is left alone.
    void drawScene(SceneState& state) override {
        if (target())
            target()->drawScene(state);
    }
};

class MeshLink : public LinkBase<MeshSource> {
public:
    const char* typeKey() const override { return "link-mesh"; }
    void drawMesh() override {
        if (target())
            target()->drawMesh();
    }
};

class ColorFuncLink : public LinkBase<ColorFuncSource> {
public:
    const char* typeKey() const override { return "link.colorfn"; }
    // An unset link is the identity function: the colour comes back as it went in.
    Kyen::Rgba apply(const Kyen::Rgba& color) override {
        return target() ? target()->apply(color) : color;
    }
};

class SceneShaderLink : public LinkBase<SceneShaderSource> {
public:
    const char* typeKey() const override { return "link.shader.scene"; }
    // An unset link reports 0, so a caller comparing revisions cannot tell it from a target whose
    // revision is 0.
    std::uint16_t revision() override { return target() ? target()->revision() : 0; }
    ShaderBank::Options requirements(const SceneState& state) override {
        if (target())
            return target()->requirements(state);
        // A usable set of options is still needed without a target, as the return type has no null
        // state to signal it: Gouraud with the neutral flags.
        return ShaderBank::Options(ShaderBank::Gouraud, ShaderBank::neutralOptionFlags);
    }
    Util::ScenePrograms shaders(const SceneState& state,
                                const ShaderBank::Options& options) override {
        // The options are passed on as received, not combined with those from requirements().
        // Without a target the result is a value-initialised ScenePrograms.
        return target() ? target()->shaders(state, options) : Util::ScenePrograms{};
    }
    std::uint32_t setupUniforms(const std::shared_ptr<Ky::Program>& program, SceneState& state,
                                std::uint32_t firstUnit, DataProvider* provider) override {
        if (target())
            return target()->setupUniforms(program, state, firstUnit, provider);
        // Without a target no uniform is set and the result is the largest 32-bit value, not
        // firstUnit; do not treat it as a unit number to continue from.
        return 0xFFFFFFFFu;
    }
};

class SceneFboLink : public LinkBase<SceneFboSource> {
public:
    const char* typeKey() const override { return "link.scenefbo"; }
    std::shared_ptr<Ky::FrameBuffer> fbo() override {
        return target() ? target()->fbo() : nullptr;
    }
    void renderInto() override {
        if (target())
            target()->renderInto();
    }
};

class PixelLink : public LinkBase<PixelSource> {
public:
    const char* typeKey() const override { return "link.pixel"; }
    std::shared_ptr<PixelBuffer> pixels(std::shared_ptr<PixelBuffer> buffer) override {
        // The buffer is moved only in the branch that has a target. In the other branch it is
        // still intact and goes back to the caller, so a null buffer also comes back null.
        return target() ? target()->pixels(std::move(buffer)) : buffer;
    }
};

class PixelSceneLink : public LinkBase<PixelSceneSource> {
public:
    const char* typeKey() const override { return "link.pixelscene"; }
    // Both pointers are handed on without being read; with no target, nothing is written through
    // them.
    void pixels(void* first, void* second) override {
        if (target())
            target()->pixels(first, second);
    }
};

// The link of one texture kind: stands only for a source of that kind.
template <class KindSource> class TextureKindLink : public LinkBase<KindSource> {
public:
    std::shared_ptr<Ky::Texture> texture() override {
        // The this-> is needed because target() belongs to a base that depends on KindSource; the
        // non-template links can call it plainly.
        return this->target() ? this->target()->texture() : nullptr;
    }
};

class Texture1dLink : public TextureKindLink<Texture1dSource> {
public:
    const char* typeKey() const override { return "link.tex.1d"; }
};

class Texture2dLink : public TextureKindLink<Texture2dSource> {
public:
    const char* typeKey() const override { return "link.tex.2d"; }
    std::shared_ptr<Ky::Texture> auxTexture(std::uint32_t index) override {
        return target() ? target()->auxTexture(index) : nullptr;
    }
    // False without a target, in agreement with frameBuffer(), which then returns null.
    bool hasFrameBuffer() override { return target() ? target()->hasFrameBuffer() : false; }
    void renderContent() override {
        if (target())
            target()->renderContent();
    }
    std::shared_ptr<Ky::FrameBuffer> frameBuffer() override {
        return target() ? target()->frameBuffer() : nullptr;
    }
};

class Texture3dLink : public TextureKindLink<Texture3dSource> {
public:
    const char* typeKey() const override { return "link.tex.3d"; }
};

class TextureCubeLink : public TextureKindLink<TextureCubeSource> {
public:
    const char* typeKey() const override { return "link.tex.Cube"; }
};

} // namespace

// Most classes get two names: a hyphenated one through registerNode and a dotted one through
// registerInCategory. The dotted name equals the class's typeKey(), so change both together.
// ColorLink and MeshLink have only the hyphenated name, and their typeKey() is that name.
void registerLinkNodes(NodeRegistry& registry) {
    registry.registerNode("link-draw", Kyen::Factory<DrawLink>());
    registry.registerNode("link-tex", Kyen::Factory<TextureLink>());
    registry.registerNode("link-color", Kyen::Factory<ColorLink>());
    registry.registerNode("link-v-shader", Kyen::Factory<VertexShaderLink>());
    registry.registerNode("link-f-shader", Kyen::Factory<FragmentShaderLink>());
    registry.registerNode("link-shader", Kyen::Factory<ShaderProgramLink>());
    // The same class under a second name; nodes created by either name report the typeKey
    // "link.shader.program".
    registry.registerNode("link-program", Kyen::Factory<ShaderProgramLink>());
    registry.registerNode("link-matrix-op", Kyen::Factory<MatrixLink>());
    registry.registerNode("link-scene", Kyen::Factory<SceneLink>());
    registry.registerNode("link-mesh", Kyen::Factory<MeshLink>());
    registry.registerNode("link-colorfn", Kyen::Factory<ColorFuncLink>());
    registry.registerNode("link-sceneshader", Kyen::Factory<SceneShaderLink>());
    registry.registerNode("link-scenefbo", Kyen::Factory<SceneFboLink>());
    registry.registerNode("link-pixel", Kyen::Factory<PixelLink>());
    registry.registerNode("link-pixelscene", Kyen::Factory<PixelSceneLink>());

    registry.registerInCategory("", "link.draw", Kyen::Factory<DrawLink>());
    registry.registerInCategory("", "link.tex", Kyen::Factory<TextureLink>());
    registry.registerInCategory("", "link.shader.vertex", Kyen::Factory<VertexShaderLink>());
    registry.registerInCategory("", "link.shader.fragment", Kyen::Factory<FragmentShaderLink>());
    registry.registerInCategory("", "link.shader.program", Kyen::Factory<ShaderProgramLink>());
    registry.registerInCategory("", "link.matrix", Kyen::Factory<MatrixLink>());
    registry.registerInCategory("", "link.scene", Kyen::Factory<SceneLink>());
    registry.registerInCategory("", "link.colorfn", Kyen::Factory<ColorFuncLink>());
    registry.registerInCategory("", "link.shader.scene", Kyen::Factory<SceneShaderLink>());
    registry.registerInCategory("", "link.scenefbo", Kyen::Factory<SceneFboLink>());
    registry.registerInCategory("", "link.pixel", Kyen::Factory<PixelLink>());
    registry.registerInCategory("", "link.pixelscene", Kyen::Factory<PixelSceneLink>());

    registry.registerNode("link-tex-1d", Kyen::Factory<Texture1dLink>());
    registry.registerInCategory("", "link.tex.1d", Kyen::Factory<Texture1dLink>());
    registry.registerNode("link-tex-2d", Kyen::Factory<Texture2dLink>());
    registry.registerInCategory("", "link.tex.2d", Kyen::Factory<Texture2dLink>());
    registry.registerNode("link-tex-3d", Kyen::Factory<Texture3dLink>());
    registry.registerInCategory("", "link.tex.3d", Kyen::Factory<Texture3dLink>());
    registry.registerNode("link-tex-Cube", Kyen::Factory<TextureCubeLink>());
    registry.registerInCategory("", "link.tex.Cube", Kyen::Factory<TextureCubeLink>());
}

} // namespace Kyed::Effect
