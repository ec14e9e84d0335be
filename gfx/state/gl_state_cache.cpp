// The fixed-function items of the GL state cache: colours, masks, single values, capabilities,
// viewport and scissor stack, blending, material, polygon offset and light model.

#include "gfx/state/gl_state_cache.h"

#include "gfx/state/gl_state_cache_detail.h"

#include <algorithm>
#include <stdexcept>

using namespace GlStateCacheDetail;

// All zero until readAll runs, and a set before that compares with zero instead of GL's state:
// setDepthMask(false) would match the cached bit and make no call, though GL starts with depth
// writes on.
GlStateCache glStateCache;

namespace {

// KY_GL_VALUE pastes its kind onto readValue, and the type of the field then picks between the two
// integer overloads.
void readValueInteger(GLenum query, GLint fallback, std::uint32_t& field) {
    field = std::uint32_t(queryInteger(query, fallback));
}

// Keeps only the low 8 bits of the answer, so the items read through it must have values from 0 to
// 255.
void readValueInteger(GLenum query, GLint fallback, std::uint8_t& field) {
    field = std::uint8_t(queryInteger(query, fallback));
}

void readValueFloat(GLenum query, GLfloat fallback, float& field) {
    field = queryFloat(query, fallback);
}

// Folds any non-zero answer to 1, so that "on" has a single cached form and later comparisons with
// it hold.
void readValueFlag(GLenum query, GLint fallback, std::uint8_t& field) {
    field = queryInteger(query, fallback) != 0 ? 1 : 0;
}

// The index of a material colour in materialColors is 2 * colour + face.
enum class MaterialColor : unsigned {
#define KY_GL_MATERIAL_COLOR(Name, parameter) Name,
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_MATERIAL_COLOR
    Count
};

// Expanded from the same item list as MaterialColor, so entry n here is the GL parameter of
// enumerator n. Reordering the list moves both together, and with them the rows of materialColors.
constexpr GLenum materialColorParameters[] = {
#define KY_GL_MATERIAL_COLOR(Name, parameter) parameter,
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_MATERIAL_COLOR
};

// Indexed by face, so the order must agree with materialFront (0) and materialBack (1).
constexpr GLenum materialFaces[] = {GL_FRONT, GL_BACK};

} // namespace

// ---- Current colour and clear colour ----

void GlStateCache::setColor(const float rgba[4]) {
    // No comparison here: GL leaves the current colour undefined after a draw with an enabled
    // colour array, so an equal cached value would not prove the call redundant.
    copyArray(color, rgba);
    applyColor();
}

void GlStateCache::setColor4f(float red, float green, float blue, float alpha) {
    const float rgba[4] = {red, green, blue, alpha};
    setColor(rgba);
}

void GlStateCache::readColor() {
    glGetFloatv(GL_CURRENT_COLOR, color);
}

void GlStateCache::applyColor() {
    glColor4fv(color);
}

void GlStateCache::setClearColor(const float rgba[4]) {
    copyArray(clearColor, rgba);
    applyClearColor();
}

void GlStateCache::setClearColor4f(float red, float green, float blue, float alpha) {
    const float rgba[4] = {red, green, blue, alpha};
    setClearColor(rgba);
}

void GlStateCache::readClearColor() {
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
}

void GlStateCache::applyClearColor() {
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
}

// ---- Write masks ----

void GlStateCache::readColorMask() {
    GLboolean mask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    // GL answers in the order red, green, blue, alpha, which this table follows.
    const std::uint8_t bits[4] = {redWriteBit, greenWriteBit, blueWriteBit, alphaWriteBit};
    // Drops the four colour bits and keeps the depth bit that shares the byte: 0x1f becomes 0x10
    // before the bits found in GL are added.
    writeMasks &= std::uint8_t(~0x0fu);
    for (unsigned i = 0; i < 4; ++i) {
        if (mask[i])
            writeMasks |= bits[i];
    }
}

void GlStateCache::applyColorMask() {
    glColorMask((writeMasks & redWriteBit) != 0, (writeMasks & greenWriteBit) != 0,
                (writeMasks & blueWriteBit) != 0, (writeMasks & alphaWriteBit) != 0);
}

void GlStateCache::readDepthMask() {
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    // Changes the depth bit alone: 0x0f becomes 0x1f when GL's mask is on, and 0x1f becomes 0x0f
    // when it is off.
    writeMasks = std::uint8_t(mask ? writeMasks | depthWriteBit : writeMasks & ~depthWriteBit);
}

void GlStateCache::applyDepthMask() {
    glDepthMask(isDepthMaskEnabled() ? GL_TRUE : GL_FALSE);
}

// ---- Single-valued items ----

#define KY_GL_VALUE(Name, Type, field, setter, call, kind, query, fallback)                        \
    void GlStateCache::read##Name() {                                                              \
        readValue##kind(query, fallback, field);                                                   \
    }                                                                                              \
    void GlStateCache::apply##Name() {                                                             \
        const auto value = field;                                                                  \
        call;                                                                                      \
    }
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_VALUE

// ---- Capabilities ----

void GlStateCache::changeCapability(Capability capability, bool on) {
    // Flipping is right only because setEnabled calls this when the cached bit differs from `on`.
    // A call with an equal value would invert the bit while GL kept its state.
    capabilities ^= 1u << unsigned(capability);
    setGlEnabled(capabilityEnums[unsigned(capability)], on);
}

void GlStateCache::readEnabled(Capability capability) {
    const std::uint32_t bit = 1u << unsigned(capability);
    if (queryEnabled(capabilityEnums[unsigned(capability)]))
        capabilities |= bit;
    else
        capabilities &= ~bit;
}

void GlStateCache::applyEnabled(Capability capability) {
    setGlEnabled(capabilityEnums[unsigned(capability)], isEnabled(capability));
}

// ---- Viewport and scissor stack ----

void GlStateCache::readViewport() {
    GLint box[4] = {};
    glGetIntegerv(GL_VIEWPORT, box);
    viewport = Box{box[0], box[1], box[2], box[3]};
}

void GlStateCache::applyViewport() {
    glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
}

void GlStateCache::pushScissor(const Box& box, bool replace) {
    // scissorCount is the index of the next free slot, so a count of 10 already points past the
    // end. The test stands before any write, which keeps the stack and GL's box unchanged on a
    // throw.
    if (scissorCount >= scissorStackCapacity)
        throw std::runtime_error("Ky: scissor stack full");
    Box pushed = box;
    // The first box has no top to be clipped to and is taken as given; the viewport does not limit
    // it.
    if (!replace && scissorCount > 0) {
        const Box& top = scissorStack[scissorCount - 1];
        // 64-bit sums: boxes near the integer limits must not overflow.
        pushed.x = std::max(top.x, box.x);
        pushed.y = std::max(top.y, box.y);
        // The far edges are the smaller of the two sums. A top of {0, 0, 100, 100} and a box of
        // {80, 90, 50, 50} give x 80, y 90, right 100 and upper 100, so the pushed box is 20 wide
        // and 10 high.
        const std::int64_t right =
            std::min(std::int64_t(top.x) + top.width, std::int64_t(box.x) + box.width);
        const std::int64_t upper =
            std::min(std::int64_t(top.y) + top.height, std::int64_t(box.y) + box.height);
        // Boxes that do not meet give a negative difference, which becomes 0: x 200 against a
        // right edge of 100 gives width 0, where glScissor would reject -100. A positive result is
        // no larger than either box's width, so the narrowing keeps its value.
        pushed.width = std::int32_t(std::max<std::int64_t>(right - pushed.x, 0));
        pushed.height = std::int32_t(std::max<std::int64_t>(upper - pushed.y, 0));
    }
    // The count must rise before applyScissor, which finds the new top through it.
    scissorStack[scissorCount++] = pushed;
    applyScissor();
}

void GlStateCache::popScissor() {
    // Without this test an extra pop would wrap the unsigned count, and currentScissor would index
    // far outside the stack.
    if (scissorCount == 0)
        return;
    --scissorCount;
    applyScissor();
}

// Sends the box only. Whether GL clips to it depends on the scissor-test capability, which stays
// as it is.
void GlStateCache::applyScissor() {
    const Box box = currentScissor();
    glScissor(box.x, box.y, box.width, box.height);
}

// ---- Blending and alpha test ----

void GlStateCache::readBlendFunc() {
    blendSrc = std::uint32_t(queryInteger(GL_BLEND_SRC));
    blendDst = std::uint32_t(queryInteger(GL_BLEND_DST));
}

void GlStateCache::applyBlendFunc() {
    glBlendFunc(blendSrc, blendDst);
}

void GlStateCache::setBlendColor(const float rgba[4]) {
    if (differs(blendColor, rgba)) {
        // The copy comes first because applyBlendColor sends the member, not the argument.
        copyArray(blendColor, rgba);
        applyBlendColor();
    }
}

void GlStateCache::setBlendColor4f(float red, float green, float blue, float alpha) {
    const float rgba[4] = {red, green, blue, alpha};
    setBlendColor(rgba);
}

void GlStateCache::readBlendColor() {
    glGetFloatv(GL_BLEND_COLOR, blendColor);
}

void GlStateCache::applyBlendColor() {
    glBlendColor(blendColor[0], blendColor[1], blendColor[2], blendColor[3]);
}

void GlStateCache::readBlend() {
    readBlendFunc();
    // The equation is a single-valued item, so its read and apply forms come from the KY_GL_VALUE
    // expansion above.
    readBlendEquation();
    readBlendColor();
}

void GlStateCache::applyBlend() {
    applyBlendFunc();
    applyBlendEquation();
    applyBlendColor();
}

void GlStateCache::readAlphaFunc() {
    alphaFunc = std::uint32_t(queryInteger(GL_ALPHA_TEST_FUNC));
    alphaRef = queryFloat(GL_ALPHA_TEST_REF);
}

void GlStateCache::applyAlphaFunc() {
    // GL takes function and reference in one call, so a change of either sends both.
    glAlphaFunc(alphaFunc, alphaRef);
}

// ---- Material ----

#define KY_GL_MATERIAL_COLOR(Name, parameter)                                                      \
    void GlStateCache::setMaterial##Name##Front(const float rgba[4]) {                             \
        copyArray(materialColors[2 * unsigned(MaterialColor::Name) + materialFront], rgba);        \
        glMaterialfv(GL_FRONT, parameter, rgba);                                                   \
    }                                                                                              \
    void GlStateCache::setMaterial##Name##Back(const float rgba[4]) {                              \
        copyArray(materialColors[2 * unsigned(MaterialColor::Name) + materialBack], rgba);         \
        glMaterialfv(GL_BACK, parameter, rgba);                                                    \
    }                                                                                              \
    void GlStateCache::setMaterial##Name##FrontAndBack(const float rgba[4]) {                      \
        copyArray(materialColors[2 * unsigned(MaterialColor::Name) + materialFront], rgba);        \
        copyArray(materialColors[2 * unsigned(MaterialColor::Name) + materialBack], rgba);         \
        glMaterialfv(GL_FRONT_AND_BACK, parameter, rgba);                                          \
    }
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_MATERIAL_COLOR

void GlStateCache::setMaterialShininessFront(int shininess) {
    // The cache holds a byte while GL gets the whole int. Callers keep to GL's range of 0 to 128,
    // where the two are equal.
    materialShininess[materialFront] = std::uint8_t(shininess);
    glMateriali(GL_FRONT, GL_SHININESS, shininess);
}

void GlStateCache::setMaterialShininessBack(int shininess) {
    materialShininess[materialBack] = std::uint8_t(shininess);
    glMateriali(GL_BACK, GL_SHININESS, shininess);
}

void GlStateCache::setMaterialShininessFrontAndBack(int shininess) {
    // One GL call changes both faces, so both cached entries must follow, or a later applyMaterial
    // would bring an old back or front value back.
    materialShininess[materialFront] = std::uint8_t(shininess);
    materialShininess[materialBack] = std::uint8_t(shininess);
    glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
}

void GlStateCache::readMaterial() {
    // Rows go by 2 * colour + face: diffuse (colour 1) on the back face (1) lands in row 3, and
    // the four colours fill rows 0 to 7.
    for (unsigned colour = 0; colour < unsigned(MaterialColor::Count); ++colour) {
        for (unsigned face = 0; face < 2; ++face)
            glGetMaterialfv(materialFaces[face], materialColorParameters[colour],
                            materialColors[2 * colour + face]);
    }
    for (unsigned face = 0; face < 2; ++face) {
        // GL writes a full GLint, so it needs a local; a pointer to the byte field would let the
        // write run over its neighbours.
        GLint shininess = 0;
        glGetMaterialiv(materialFaces[face], GL_SHININESS, &shininess);
        materialShininess[face] = std::uint8_t(shininess);
    }
}

void GlStateCache::applyMaterial() {
    for (unsigned colour = 0; colour < unsigned(MaterialColor::Count); ++colour) {
        // The faces are sent one by one because their cached values may differ.
        for (unsigned face = 0; face < 2; ++face)
            glMaterialfv(materialFaces[face], materialColorParameters[colour],
                         materialColors[2 * colour + face]);
    }
    for (unsigned face = 0; face < 2; ++face)
        glMateriali(materialFaces[face], GL_SHININESS, materialShininess[face]);
}

void GlStateCache::readColorMaterial() {
    colorMaterialFace = std::uint32_t(queryInteger(GL_COLOR_MATERIAL_FACE));
    colorMaterialMode = std::uint32_t(queryInteger(GL_COLOR_MATERIAL_PARAMETER));
}

void GlStateCache::applyColorMaterial() {
    // Chooses which faces and parameter follow the current colour; the following itself is
    // switched by the colour-material capability.
    glColorMaterial(colorMaterialFace, colorMaterialMode);
}

// ---- Polygon offset ----

void GlStateCache::readPolygonOffset() {
    polygonOffsetFactor = queryFloat(GL_POLYGON_OFFSET_FACTOR);
    polygonOffsetUnits = queryFloat(GL_POLYGON_OFFSET_UNITS);
}

void GlStateCache::applyPolygonOffset() {
    // One factor and units pair serves fill, line and point offsets, whose switches are three
    // separate capabilities.
    glPolygonOffset(polygonOffsetFactor, polygonOffsetUnits);
}

// ---- Light model ----

void GlStateCache::setLightModelAmbient(const float rgba[4]) {
    // An equal value stops here, so pushDefaultGlState costs no GL call for an ambient that is
    // already black.
    if (differs(lightModelAmbient, rgba)) {
        copyArray(lightModelAmbient, rgba);
        applyLightModelAmbient();
    }
}

void GlStateCache::readLightModelAmbient() {
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, lightModelAmbient);
}

void GlStateCache::applyLightModelAmbient() {
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, lightModelAmbient);
}

void GlStateCache::readLightModel() {
    readLightModelAmbient();
    // This and the next two readers are generated from the item list; only the ambient colour, an
    // array, has its own code above.
    readLightModelColorControl();
    readLightModelLocalViewer();
    readLightModelTwoSide();
}

// Sends all four items without comparing, so it also repairs GL after a change made outside the
// cache.
void GlStateCache::applyLightModel() {
    applyLightModelAmbient();
    applyLightModelColorControl();
    applyLightModelLocalViewer();
    applyLightModelTwoSide();
}
