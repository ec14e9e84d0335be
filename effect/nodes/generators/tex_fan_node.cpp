#include "effect/nodes/generators/tex_fan_node.h"

#include "base/demo_reader.h"
#include "effect/core/graph/node_registration.h"
#include "effect/core/streams/flat_draw_state.h"
#include "effect/core/util/scoped_gl_state.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture.h"
#include "gfx/state/gl_state_cache.h"
#include "gfx/state/gl_state_savers.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Kyed::Effect {

namespace {

constexpr float defaultScale = 1.75f;
constexpr float defaultAngle = 360.0f;
constexpr float defaultAlpha = 0.85f;
constexpr float defaultAspect = 1.0f;
constexpr float defaultBorder = 0.0f;

// Floats per vertex of a bordered blade: x, y, then red, green, blue, alpha.
constexpr int borderedStride = 6;

// The inner rectangle, then the ring from it out to the corners.
const GLushort innerIndices[4] = {0, 1, 2, 3};
const GLushort ringIndices[10] = {0, 4, 1, 5, 2, 6, 3, 7, 0, 4};

// The matrix source on a matrix input; null when there is none.
MatrixSource* matrixOn(InputImpl<TexFanMatrixSink>& input) {
    return input.sinkCount() > 0 ? input.typedSink(0).typedSource() : nullptr;
}

float finiteOr(float value, float fallback) {
    return std::isfinite(value) ? value : fallback;
}

// What one frame of the fan draws, from the property values.
struct FanShape {
    std::int32_t blades;
    float scale;
    float step; // degrees from one blade to the next
    float alpha;
    float width; // A: the blade's half width, its half height being 1
    float border;

    bool hardEdges() const { return 1 - border == 1; }
};

// The projection: glOrtho(-v, v, -1, 1, -1, 1) for the viewport's width to height v. The texture
// matrix maps [-A, A] x [-1, 1] onto the texture's [0, 1] x [0, 1]. The model-view stays selected.
void loadFanMatrices(float aspect, float width) {
    glStateCache.setMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-aspect, aspect, -1, 1, -1, 1);
    glStateCache.setMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glScalef(0.5f / width, 0.5f, 1);
    glTranslatef(width, 1, 0);
    glStateCache.setMatrixMode(GL_MODELVIEW);
}

// Texture coordinates S and T are the object's x and y.
void generateObjectCoordinates() {
    static const GLfloat sPlane[4] = {1, 0, 0, 0};
    static const GLfloat tPlane[4] = {0, 1, 0, 0};
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGenfv(GL_S, GL_OBJECT_PLANE, sPlane);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGenfv(GL_T, GL_OBJECT_PLANE, tPlane);
}

// The blade's model-view matrix: input 1's matrix, the scale and the turn, input 2's matrix.
void placeBlade(MatrixSource* outer, MatrixSource* inner, float scale, float angle) {
    glLoadIdentity();
    if (outer != nullptr)
        outer->apply();
    glScalef(scale, scale, scale);
    glRotatef(angle, 0, 0, 1);
    if (inner != nullptr)
        inner->apply();
}

// Writes vertex i of a bordered blade.
void setBorderedVertex(float* vertices, int i, float x, float y, float alpha) {
    float* v = vertices + i * borderedStride;
    v[0] = x;
    v[1] = y;
    v[2] = v[3] = v[4] = 1;
    v[5] = alpha;
}

} // namespace

TexFanNode::TexFanNode() {
    typedInput<TexFanNodeSlots::texture>()->configure("", 1, 1, 1);
    typedInput<TexFanNodeSlots::outerMatrix>()->configure("", 0, 1, 1);
    typedInput<TexFanNodeSlots::innerMatrix>()->configure("", 0, 1, 1);
    typedStaticProp<TexFanNodeSlots::gap>()->init("", false);
    typedDynamicProp<TexFanNodeSlots::bladeCount>()->init("", 1, 100, 5);
    typedDynamicProp<TexFanNodeSlots::scale>()->init("", defaultScale);
    typedDynamicProp<TexFanNodeSlots::angle>()->init("", defaultAngle);
    typedDynamicProp<TexFanNodeSlots::alpha>()->init("", 0, 1, defaultAlpha);
    typedDynamicProp<TexFanNodeSlots::aspect>()->init("", defaultAspect);
    typedDynamicProp<TexFanNodeSlots::border>()->init("", 0, 1, defaultBorder);
}

void TexFanNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= currentVersion) {
        NodeImpl::readProps(reader, version);
        return;
    }
    if (version == 0) {
        typedStaticProp<TexFanNodeSlots::gap>()->setValue(true);
    } else {
        staticProp(TexFanNodeSlots::gap)->read(reader);
        reader.check();
    }
    const std::uint32_t last = version >= 2 ? TexFanNodeSlots::aspect : TexFanNodeSlots::alpha;
    for (std::uint32_t i = TexFanNodeSlots::bladeCount; i <= last; ++i) {
        dynamicProp(i)->read(reader);
        reader.check();
    }
}

void TexFanNode::render() {
    InputImpl<Texture2dSink>& textureInput = *typedInput<TexFanNodeSlots::texture>();
    Texture2dSource* source =
        textureInput.sinkCount() > 0 ? textureInput.typedSink(0).kindSource() : nullptr;
    if (source == nullptr)
        return;
    const std::shared_ptr<Ky::Texture> texture = source->texture();
    if (!texture || texture->id() == 0)
        return;
    const GlStateCache::Box& viewport = glStateCache.viewport;
    if (viewport.width <= 0 || viewport.height <= 0)
        return;

    FanShape fan;
    fan.blades = typedDynamicProp<TexFanNodeSlots::bladeCount>()->value();
    fan.scale = finiteOr(typedDynamicProp<TexFanNodeSlots::scale>()->value(), defaultScale);
    const float angle = finiteOr(typedDynamicProp<TexFanNodeSlots::angle>()->value(), defaultAngle);
    fan.step =
        angle / float(fan.blades + (typedStaticProp<TexFanNodeSlots::gap>()->value() ? 1 : 0));
    // The bounded props are clamped into their ranges and always finite.
    fan.alpha = typedDynamicProp<TexFanNodeSlots::alpha>()->value();
    fan.width = std::max(
        std::fabs(finiteOr(typedDynamicProp<TexFanNodeSlots::aspect>()->value(), defaultAspect)),
        1.0f);
    fan.border = typedDynamicProp<TexFanNodeSlots::border>()->value();
    MatrixSource* outer = matrixOn(*typedInput<TexFanNodeSlots::outerMatrix>());
    MatrixSource* inner = matrixOn(*typedInput<TexFanNodeSlots::innerMatrix>());

    loadFanMatrices(float(viewport.width) / float(viewport.height), fan.width);
    {
        // Saved here, set back in reverse order when the blades are drawn.
        FlatDrawState flat;
        Util::ScopedProgram fixedFunction(0);
        ActiveTextureBindingGuard binding(GL_TEXTURE_2D, texture->id());
        Util::ScopedUnitCapability texturing(GlStateCache::UnitFlag::Texture2d, true);
        Util::ScopedCapability blending(GlStateCache::Capability::Blend, true);
        glStateCache.setBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glStateCache.setColor4f(1, 1, 1, fan.alpha);
        generateObjectCoordinates();
        Util::ScopedUnitCapability generateS(GlStateCache::UnitFlag::TexGenS, true);
        Util::ScopedUnitCapability generateT(GlStateCache::UnitFlag::TexGenT, true);
        // The pointers and indices name client memory only while no buffer is bound.
        BufferBindingGuard clientVertices(GL_ARRAY_BUFFER, 0);
        BufferBindingGuard clientIndices(GL_ELEMENT_ARRAY_BUFFER, 0);
        Util::ScopedClientArray vertexArray(GlStateCache::ClientArray::VertexArray, true);
        Util::ScopedClientArray normalArray(GlStateCache::ClientArray::NormalArray, false);
        Util::ScopedClientArray colorArray(GlStateCache::ClientArray::ColorArray, !fan.hardEdges());
        Util::ScopedTexCoordArray coordinateArray(false);

        const float a = fan.width;
        const float corners[8] = {-a, -1, a, -1, a, 1, -a, 1};
        float bordered[8 * borderedStride];
        if (fan.hardEdges()) {
            glVertexPointer(2, GL_FLOAT, 0, corners);
        } else {
            const float x = a - fan.border;
            const float y = 1 - fan.border;
            const float inset[8] = {-x, -y, x, -y, x, y, -x, y};
            for (int i = 0; i < 4; ++i) {
                setBorderedVertex(bordered, i, inset[2 * i], inset[2 * i + 1], fan.alpha);
                setBorderedVertex(bordered, 4 + i, corners[2 * i], corners[2 * i + 1], 0);
            }
            const GLsizei stride = GLsizei(borderedStride * sizeof(float));
            glVertexPointer(2, GL_FLOAT, stride, bordered);
            glColorPointer(4, GL_FLOAT, stride, bordered + 2);
        }

        float turn = 0;
        for (std::int32_t i = 0; i < fan.blades; ++i) {
            placeBlade(outer, inner, fan.scale, turn);
            if (fan.hardEdges()) {
                glDrawArrays(GL_QUADS, 0, 4);
            } else {
                glDrawElements(GL_QUADS, 4, GL_UNSIGNED_SHORT, innerIndices);
                glDrawElements(GL_TRIANGLE_STRIP, 10, GL_UNSIGNED_SHORT, ringIndices);
            }
            turn += fan.step;
        }

        glStateCache.setMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glStateCache.setMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
}

void registerTexFanNode(NodeRegistry& registry) {
    registerNodeClasses<TexFanNode>(registry);
}

} // namespace Kyed::Effect
