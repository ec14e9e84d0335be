#pragma once
// GlStateCache: a mirror of the OpenGL state that the player changes — the fixed-function state,
// the texture units, the bindings of textures, buffers, frame buffers and the program, and the
// client-side arrays — and glStateCache, the one instance through which every drawing part
// changes that state.
//
// Each set operation compares the new value with the cached one and calls GL only when they differ
// (the current colour, the clear colour and the material always reach GL), so redundant changes
// never reach the driver and nobody has to query GL for the current state. The read<Item> forms
// query GL into the cache; the apply<Item> forms push the cached value to GL without comparing.
// A copy of the record is a snapshot; applyDiff brings GL back to one.
//
// The cache is filled once by readAll when the context is initialised and stays true only while
// every change of cached state goes through it. Main thread only. Operations that take a texture
// unit, light or attribute index do not test it: callers keep units below the context's texture
// unit count, lights below its light count (Ky::glLimits) and attributes below 32
// (gfx/binding/gl_limits.h).
//
// This header is free of GL declarations; the values it holds are GL enums and names as unsigned
// 32-bit integers.

#include <cstdint>
#include <memory>

class GlStateCache {
public:
    static constexpr unsigned textureUnitCapacity = 8;
    static constexpr unsigned lightCapacity = 8;
    static constexpr unsigned vertexAttribCapacity = 32;
    static constexpr unsigned scissorStackCapacity = 10;

    // A rectangle in window coordinates: viewport and scissor boxes.
    struct Box {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;

        bool operator==(const Box& other) const {
            return x == other.x && y == other.y && width == other.width && height == other.height;
        }
        bool operator!=(const Box& other) const { return !(*this == other); }
    };

    // One fixed-function light. Position and spot direction are in eye coordinates, as GL reports
    // them; the cache passes them to GL under an identity modelview matrix.
    struct Light {
        std::uint8_t enabled = 0;
        float position[4] = {};
        float ambient[4] = {};
        float diffuse[4] = {};
        float specular[4] = {};
        float spotDirection[3] = {};
        float spotExponent = 0;
        float spotCutoff = 0;
        float constantAttenuation = 0;
        float linearAttenuation = 0;
        float quadraticAttenuation = 0;
    };

    // The cached capabilities, by bit number.
    enum class Capability : unsigned {
#define KY_GL_CAPABILITY(Name, capability) Name,
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_CAPABILITY
        Count
    };

    // The per-unit flags, by bit number: the unit capabilities, then the texture-coordinate
    // client array.
    enum class UnitFlag : unsigned {
#define KY_GL_UNIT_CAPABILITY(Name, capability) Name,
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_UNIT_CAPABILITY
        TexCoordArray,
        CapabilityCount = TexCoordArray
    };

    // The texture targets whose bindings are cached, as indices of the binding arrays.
    enum class TextureTarget : unsigned {
#define KY_GL_TEXTURE_TARGET(Name, target, query) Name,
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_TEXTURE_TARGET
        Count
    };

    // The buffer targets whose bindings are cached, as indices of the binding array.
    enum class BufferTarget : unsigned {
#define KY_GL_BUFFER_TARGET(Name, target, query) Name,
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_BUFFER_TARGET
        Count
    };

    // The cached client arrays, by bit number.
    enum class ClientArray : unsigned {
#define KY_GL_CLIENT_ARRAY(Name, array) Name,
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_CLIENT_ARRAY
        Count
    };

    static constexpr unsigned capabilityCount = unsigned(Capability::Count);
    static constexpr unsigned textureTargetCount = unsigned(TextureTarget::Count);
    static constexpr unsigned bufferTargetCount = unsigned(BufferTarget::Count);

    // Bits of writeMasks.
    static constexpr std::uint8_t redWriteBit = 1u << 0;
    static constexpr std::uint8_t greenWriteBit = 1u << 1;
    static constexpr std::uint8_t blueWriteBit = 1u << 2;
    static constexpr std::uint8_t alphaWriteBit = 1u << 3;
    static constexpr std::uint8_t depthWriteBit = 1u << 4;

    // Indices into materialColors: 2 * colour + face, colours ambient, diffuse, specular,
    // emission; face 0 front, 1 back.
    static constexpr unsigned materialFront = 0;
    static constexpr unsigned materialBack = 1;

    // ---- The record, in order. Zero until readAll fills it. ----

    float color[4] = {};
    float clearColor[4] = {};
    std::uint8_t writeMasks = 0;
    std::uint32_t depthFunc = 0;
    std::uint32_t matrixMode = 0;
    std::uint32_t capabilities = 0;                    // bit n: Capability n enabled
    std::uint16_t unitFlags[textureUnitCapacity] = {}; // bit n: UnitFlag n of the unit
    std::uint32_t activeTexture = 0;                   // unit index, not GL_TEXTURE0 + index
    std::uint32_t textureBindings[textureTargetCount][textureUnitCapacity] = {};
    Box viewport;
    std::uint32_t drawBuffer = 0;
    Box scissorStack[scissorStackCapacity];
    std::uint32_t scissorCount = 0;
    std::uint32_t blendSrc = 0;
    std::uint32_t blendDst = 0;
    std::uint32_t blendEquation = 0;
    float blendColor[4] = {};
    std::uint32_t alphaFunc = 0;
    float alphaRef = 0;
    float materialColors[8][4] = {};
    std::uint8_t materialShininess[2] = {}; // front, back
    std::uint32_t colorMaterialFace = 0;
    std::uint32_t colorMaterialMode = 0;
    float polygonOffsetFactor = 0;
    float polygonOffsetUnits = 0;
    float lineWidth = 0;
    float pointSize = 0;
    std::uint32_t shadeModel = 0;
    std::uint8_t unpackAlignment = 0;
    std::uint32_t frontFace = 0;
    Light lights[lightCapacity];
    float lightModelAmbient[4] = {};
    std::uint32_t lightModelColorControl = 0;
    std::uint8_t lightModelLocalViewer = 0;
    std::uint8_t lightModelTwoSide = 0;
    std::uint32_t bufferBindings[bufferTargetCount] = {};
    std::uint32_t drawFramebuffer = 0;
    std::uint32_t readFramebuffer = 0;
    std::uint32_t program = 0;
    std::uint8_t clientArrays = 0;        // bit n: ClientArray n enabled
    std::uint32_t vertexAttribArrays = 0; // bit i: generic attribute array i enabled
    std::uint32_t clientActiveTexture = 0;
    std::uint16_t vertexAttribDivisors[vertexAttribCapacity] = {};

    // ---- Current colour and clear colour: the set forms always call GL. ----

    void setColor(const float rgba[4]);
    void setColor4f(float red, float green, float blue, float alpha);
    void readColor();
    void applyColor();

    void setClearColor(const float rgba[4]);
    void setClearColor4f(float red, float green, float blue, float alpha);
    void readClearColor();
    void applyClearColor();

    // ---- Write masks. ----

    void setColorMask(bool red, bool green, bool blue, bool alpha) {
        const std::uint8_t colorBits =
            std::uint8_t((red ? redWriteBit : 0) | (green ? greenWriteBit : 0) |
                         (blue ? blueWriteBit : 0) | (alpha ? alphaWriteBit : 0));
        if ((writeMasks & 0x0f) != colorBits) {
            writeMasks = std::uint8_t((writeMasks & ~0x0f) | colorBits);
            applyColorMask();
        }
    }
    void readColorMask();
    void applyColorMask();

    void setDepthMask(bool on) {
        if (isDepthMaskEnabled() != on) {
            writeMasks ^= depthWriteBit;
            applyDepthMask();
        }
    }
    bool isDepthMaskEnabled() const {
        return (writeMasks & depthWriteBit) != 0;
    }
    void readDepthMask();
    void applyDepthMask();

    // ---- Single-valued items: depth function, matrix mode, draw buffer, blend equation, line
    // width, point size, shade model, unpack alignment (8 bits), front face, the light-model
    // colour control, local viewer and two-sided flags, the program and the read frame buffer.

#define KY_GL_VALUE(Name, Type, field, setter, call, kind, query, fallback)                        \
    void setter(Type value) {                                                                      \
        if (field != value) {                                                                      \
            field = value;                                                                         \
            apply##Name();                                                                         \
        }                                                                                          \
    }                                                                                              \
    void read##Name();                                                                             \
    void apply##Name();
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_VALUE

    // ---- Capabilities. ----

    bool isEnabled(Capability capability) const {
        return (capabilities >> unsigned(capability)) & 1u;
    }
    void setEnabled(Capability capability, bool on) {
        if (isEnabled(capability) != on)
            changeCapability(capability, on);
    }
    void readEnabled(Capability capability);
    void applyEnabled(Capability capability);

#define KY_GL_CAPABILITY(Name, capability)                                                         \
    bool is##Name##Enabled() const {                                                               \
        return isEnabled(Capability::Name);                                                        \
    }                                                                                              \
    void set##Name##Enabled(bool on) {                                                             \
        setEnabled(Capability::Name, on);                                                          \
    }                                                                                              \
    void read##Name##Enabled() {                                                                   \
        readEnabled(Capability::Name);                                                             \
    }                                                                                              \
    void apply##Name##Enabled() {                                                                  \
        applyEnabled(Capability::Name);                                                            \
    }
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_CAPABILITY

    // ---- Texture units. ----
    //
    // Three forms address a unit: the plain form acts on the active unit; the ...AtUnit form acts
    // on the given unit and leaves it selected (with GL_EXT_direct_state_access one indexed call
    // that leaves the active unit alone); the ...AtUnitRestoreActive form acts on the given unit
    // and keeps the active unit. Each compares with the cached value first and does nothing when
    // it is equal.

    void setActiveTexture(std::uint32_t unit) {
        if (activeTexture != unit) {
            activeTexture = unit;
            applyActiveTexture();
        }
    }
    void readActiveTexture();
    void applyActiveTexture();

    void setClientActiveTexture(std::uint32_t unit) {
        if (clientActiveTexture != unit) {
            clientActiveTexture = unit;
            applyClientActiveTexture();
        }
    }
    void readClientActiveTexture();
    void applyClientActiveTexture();

    bool isUnitFlagSet(std::uint32_t unit, UnitFlag flag) const {
        return (unitFlags[unit] >> unsigned(flag)) & 1u;
    }

    void setUnitEnabled(UnitFlag capability, bool on) {
        if (isUnitFlagSet(activeTexture, capability) != on)
            changeUnitCapability(capability, on);
    }
    void setUnitEnabledAtUnit(std::uint32_t unit, UnitFlag capability, bool on) {
        if (isUnitFlagSet(unit, capability) != on)
            changeUnitCapabilityAtUnit(unit, capability, on);
    }
    void setUnitEnabledAtUnitRestoreActive(std::uint32_t unit, UnitFlag capability, bool on) {
        if (isUnitFlagSet(unit, capability) != on)
            changeUnitCapabilityAtUnitRestoreActive(unit, capability, on);
    }
    void readUnitEnabled(UnitFlag capability);
    void applyUnitEnabled(UnitFlag capability);
    void readUnitEnabledAllUnits(UnitFlag capability);
    void applyUnitEnabledAllUnits(UnitFlag capability);

#define KY_GL_UNIT_CAPABILITY(Name, capability)                                                    \
    bool is##Name##Enabled() const {                                                               \
        return isUnitFlagSet(activeTexture, UnitFlag::Name);                                       \
    }                                                                                              \
    bool is##Name##EnabledAtUnit(std::uint32_t unit) const {                                       \
        return isUnitFlagSet(unit, UnitFlag::Name);                                                \
    }                                                                                              \
    void set##Name##Enabled(bool on) {                                                             \
        setUnitEnabled(UnitFlag::Name, on);                                                        \
    }                                                                                              \
    void set##Name##EnabledAtUnit(std::uint32_t unit, bool on) {                                   \
        setUnitEnabledAtUnit(unit, UnitFlag::Name, on);                                            \
    }                                                                                              \
    void set##Name##EnabledAtUnitRestoreActive(std::uint32_t unit, bool on) {                      \
        setUnitEnabledAtUnitRestoreActive(unit, UnitFlag::Name, on);                               \
    }                                                                                              \
    void read##Name##Enabled() {                                                                   \
        readUnitEnabled(UnitFlag::Name);                                                           \
    }                                                                                              \
    void apply##Name##Enabled() {                                                                  \
        applyUnitEnabled(UnitFlag::Name);                                                          \
    }                                                                                              \
    void read##Name##EnabledAllUnits() {                                                           \
        readUnitEnabledAllUnits(UnitFlag::Name);                                                   \
    }                                                                                              \
    void apply##Name##EnabledAllUnits() {                                                          \
        applyUnitEnabledAllUnits(UnitFlag::Name);                                                  \
    }
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_UNIT_CAPABILITY

    // All eight capabilities of every unit in one pass (per unit 1D, 2D, 3D, cube, S, T, Q, R).
    void readUnitEnables();
    void applyUnitEnables();

    // ---- Texture-coordinate client arrays: the client-active unit takes the place of the
    // active unit, glClientActiveTexture that of glActiveTexture. ----

    bool isTexCoordArrayEnabled() const {
        return isUnitFlagSet(clientActiveTexture, UnitFlag::TexCoordArray);
    }
    void setTexCoordArrayEnabled(bool on) {
        if (isTexCoordArrayEnabled() != on)
            changeTexCoordArray(on);
    }
    void setTexCoordArrayEnabledAtUnit(std::uint32_t unit, bool on) {
        if (isUnitFlagSet(unit, UnitFlag::TexCoordArray) != on)
            changeTexCoordArrayAtUnit(unit, on);
    }
    void setTexCoordArrayEnabledAtUnitRestoreActive(std::uint32_t unit, bool on) {
        if (isUnitFlagSet(unit, UnitFlag::TexCoordArray) != on)
            changeTexCoordArrayAtUnitRestoreActive(unit, on);
    }
    // Sets the client-active unit's flag to false; client arrays are never queried.
    void readTexCoordArrayEnabled();
    void applyTexCoordArrayEnabled();
    // Every unit's flag to false, and the client-active unit from GL_CLIENT_ACTIVE_TEXTURE.
    void readTexCoordArraysAllUnits();
    // Every unit's flag, then glClientActiveTexture of the cached client-active unit.
    void applyTexCoordArraysAllUnits();

    // ---- Texture bindings. ----

    std::uint32_t textureBindingAtUnit(std::uint32_t unit, TextureTarget target) const {
        return textureBindings[unsigned(target)][unit];
    }
    void bindTargetTexture(TextureTarget target, std::uint32_t name) {
        if (textureBindings[unsigned(target)][activeTexture] != name)
            changeTextureBinding(target, name);
    }
    void bindTargetTextureAtUnit(std::uint32_t unit, TextureTarget target, std::uint32_t name) {
        if (textureBindings[unsigned(target)][unit] != name)
            changeTextureBindingAtUnit(unit, target, name);
    }
    void bindTargetTextureAtUnitRestoreActive(std::uint32_t unit, TextureTarget target,
                                              std::uint32_t name) {
        if (textureBindings[unsigned(target)][unit] != name)
            changeTextureBindingAtUnitRestoreActive(unit, target, name);
    }
    // The first unit below min(count, 8) whose binding of the target is the name; -1 when the
    // name is 0 or no unit holds it.
    int findTargetTextureUnit(TextureTarget target, std::uint32_t name, int count) const;
    void readTargetTextureBinding(TextureTarget target);
    void applyTargetTextureBinding(TextureTarget target);
    void readTargetTextureBindingAllUnits(TextureTarget target);
    void applyTargetTextureBindingAllUnits(TextureTarget target);

#define KY_GL_TEXTURE_TARGET(Name, target, query)                                                  \
    void bind##Name(std::uint32_t name) {                                                          \
        bindTargetTexture(TextureTarget::Name, name);                                              \
    }                                                                                              \
    void bind##Name##AtUnit(std::uint32_t unit, std::uint32_t name) {                              \
        bindTargetTextureAtUnit(unit, TextureTarget::Name, name);                                  \
    }                                                                                              \
    void bind##Name##AtUnitRestoreActive(std::uint32_t unit, std::uint32_t name) {                 \
        bindTargetTextureAtUnitRestoreActive(unit, TextureTarget::Name, name);                     \
    }                                                                                              \
    int find##Name##Unit(std::uint32_t name, int count) const {                                    \
        return findTargetTextureUnit(TextureTarget::Name, name, count);                            \
    }                                                                                              \
    void read##Name##Binding() {                                                                   \
        readTargetTextureBinding(TextureTarget::Name);                                             \
    }                                                                                              \
    void apply##Name##Binding() {                                                                  \
        applyTargetTextureBinding(TextureTarget::Name);                                            \
    }                                                                                              \
    void read##Name##BindingAllUnits() {                                                           \
        readTargetTextureBindingAllUnits(TextureTarget::Name);                                     \
    }                                                                                              \
    void apply##Name##BindingAllUnits() {                                                          \
        applyTargetTextureBindingAllUnits(TextureTarget::Name);                                    \
    }
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_TEXTURE_TARGET

    // The same by GL target value (GL_TEXTURE_1D, _2D, _3D, GL_TEXTURE_CUBE_MAP); any other
    // target does nothing, textureBinding gives 0 and findTextureUnit -1 for it.
    void bindTexture(std::uint32_t target, std::uint32_t name);
    void bindTextureAtUnit(std::uint32_t unit, std::uint32_t target, std::uint32_t name);
    void bindTextureAtUnitRestoreActive(std::uint32_t unit, std::uint32_t target,
                                        std::uint32_t name);
    std::uint32_t textureBinding(std::uint32_t target) const;
    int findTextureUnit(std::uint32_t target, std::uint32_t name, int count) const;

    // The handle forms take a shared pointer to a texture object (Ky::Texture) and use only its
    // target() and id(). An empty handle binds nothing: there is no target to bind 0 to.
    template <class Texture> void bindTextureHandle(const std::shared_ptr<Texture>& texture) {
        if (texture)
            bindTexture(texture->target(), texture->id());
    }
    template <class Texture>
    void bindTextureHandleAtUnit(std::uint32_t unit, const std::shared_ptr<Texture>& texture) {
        if (texture)
            bindTextureAtUnit(unit, texture->target(), texture->id());
    }
    template <class Texture>
    void bindTextureHandleAtUnitRestoreActive(std::uint32_t unit,
                                              const std::shared_ptr<Texture>& texture) {
        if (texture)
            bindTextureAtUnitRestoreActive(unit, texture->target(), texture->id());
    }
    // -1 for an empty handle or a texture named 0.
    template <class Texture>
    int findTextureHandleUnit(const std::shared_ptr<Texture>& texture, int count) const {
        return texture ? findTextureUnit(texture->target(), texture->id(), count) : -1;
    }

    // All four targets of every unit in one pass (per unit 1D, 2D, 3D, cube).
    void readTextureBindings();
    void applyTextureBindings();

    // ---- Viewport and scissor stack. ----

    void setViewport(const Box& box) {
        if (viewport != box) {
            viewport = box;
            applyViewport();
        }
    }
    void setViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
        setViewport(Box{x, y, width, height});
    }
    void readViewport();
    void applyViewport();

    // Pushes the box, clipped to the current top unless `replace` is set or the stack is empty,
    // and scissors GL to it. The stack holds scissorStackCapacity boxes; a push onto a full stack
    // throws std::runtime_error and changes nothing (ignoring it would pair the caller's next pop
    // with the wrong box).
    void pushScissor(const Box& box, bool replace = false);
    // Drops the top box and scissors GL to the new top, or to the viewport when the stack is now
    // empty; nothing on an empty stack.
    void popScissor();
    // The top box, or the viewport when the stack is empty.
    Box currentScissor() const {
        return scissorCount ? scissorStack[scissorCount - 1] : viewport;
    }
    void clearScissorStack() {
        scissorCount = 0;
    }
    // The scissor box is not queried: the stack is emptied.
    void readScissor() {
        scissorCount = 0;
    }
    void applyScissor();

    // ---- Blending and alpha test. ----

    void setBlendFunc(std::uint32_t source, std::uint32_t destination) {
        if (blendSrc != source || blendDst != destination) {
            blendSrc = source;
            blendDst = destination;
            applyBlendFunc();
        }
    }
    void readBlendFunc();
    void applyBlendFunc();

    void setBlendColor(const float rgba[4]);
    void setBlendColor4f(float red, float green, float blue, float alpha);
    void readBlendColor();
    void applyBlendColor();

    // Function, equation and colour together.
    void readBlend();
    void applyBlend();

    void setAlphaFunc(std::uint32_t function, float reference) {
        if (alphaFunc != function || alphaRef != reference) {
            alphaFunc = function;
            alphaRef = reference;
            applyAlphaFunc();
        }
    }
    void readAlphaFunc();
    void applyAlphaFunc();

    // ---- Material: every set form calls GL. ----

#define KY_GL_MATERIAL_COLOR(Name, parameter)                                                      \
    void setMaterial##Name##Front(const float rgba[4]);                                            \
    void setMaterial##Name##Back(const float rgba[4]);                                             \
    void setMaterial##Name##FrontAndBack(const float rgba[4]);
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_MATERIAL_COLOR
    void setMaterialShininessFront(int shininess);
    void setMaterialShininessBack(int shininess);
    void setMaterialShininessFrontAndBack(int shininess);
    // All ten values: ambient, diffuse and specular of both faces, emission front and back,
    // shininess front and back.
    void readMaterial();
    void applyMaterial();

    void setColorMaterial(std::uint32_t face, std::uint32_t mode) {
        if (colorMaterialFace != face || colorMaterialMode != mode) {
            colorMaterialFace = face;
            colorMaterialMode = mode;
            applyColorMaterial();
        }
    }
    void readColorMaterial();
    void applyColorMaterial();

    // ---- Polygon offset. ----

    void setPolygonOffset(float factor, float units) {
        if (polygonOffsetFactor != factor || polygonOffsetUnits != units) {
            polygonOffsetFactor = factor;
            polygonOffsetUnits = units;
            applyPolygonOffset();
        }
    }
    void setPolygonOffsetFactor(float factor) {
        setPolygonOffset(factor, polygonOffsetUnits);
    }
    void setPolygonOffsetUnits(float units) {
        setPolygonOffset(polygonOffsetFactor, units);
    }
    void readPolygonOffset();
    void applyPolygonOffset();

    // ---- Lights (index i is GL_LIGHT0 + i). ----

    void setLightEnabled(unsigned light, bool on);
    void setLightPosition(unsigned light, const float position[4]);
    void setLightSpotDirection(unsigned light, const float direction[3]);
#define KY_GL_LIGHT_COLOR(Name, field, parameter)                                                  \
    void setLight##Name(unsigned light, const float rgba[4]);
#define KY_GL_LIGHT_SCALAR(Name, field, parameter) void setLight##Name(unsigned light, float value);
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_LIGHT_COLOR
#undef KY_GL_LIGHT_SCALAR
    // Every parameter of one light, each on change: enabled, position, ambient, diffuse,
    // specular, spot direction, exponent, cutoff, constant, linear, quadratic attenuation.
    void setLight(unsigned light, const Light& value);
    // 0 (directional) when the position's w is 0, else 1 (point) when the spot cutoff is 180 or
    // more, else 2 (spot).
    static int lightKind(const Light& light);
    int lightKind(unsigned light) const {
        return lightKind(lights[light]);
    }
    // The number of leading enabled lights, from light 0, below Ky::glLimits().lightCount.
    unsigned enabledLightCount() const;
    // Every light below Ky::glLimits().lightCount.
    void readLights();
    void applyLights();

    // ---- Light model. ----

    void setLightModelAmbient(const float rgba[4]);
    void readLightModelAmbient();
    void applyLightModelAmbient();
    // Ambient, colour control, local viewer, two-sided.
    void readLightModel();
    void applyLightModel();

    // ---- Buffer bindings. ----

    std::uint32_t bufferBindingOf(BufferTarget target) const {
        return bufferBindings[unsigned(target)];
    }
    void bindTargetBuffer(BufferTarget target, std::uint32_t name) {
        if (bufferBindings[unsigned(target)] != name)
            changeBufferBinding(target, name);
    }
    void readTargetBuffer(BufferTarget target);
    void applyTargetBuffer(BufferTarget target);

#define KY_GL_BUFFER_TARGET(Name, target, query)                                                   \
    void bind##Name(std::uint32_t name) {                                                          \
        bindTargetBuffer(BufferTarget::Name, name);                                                \
    }                                                                                              \
    void read##Name() {                                                                            \
        readTargetBuffer(BufferTarget::Name);                                                      \
    }                                                                                              \
    void apply##Name() {                                                                           \
        applyTargetBuffer(BufferTarget::Name);                                                     \
    }
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_BUFFER_TARGET

    // By GL target value: the four cached targets only; any other target does nothing at all and
    // bufferBinding gives 0 for it.
    void bindBuffer(std::uint32_t target, std::uint32_t name);
    std::uint32_t bufferBinding(std::uint32_t target) const;
    // A buffer object (Ky::HwBuffer): its target() and id(). An empty pointer binds nothing.
    template <class Buffer> void bindBuffer(const std::shared_ptr<Buffer>& buffer) {
        if (buffer)
            bindBuffer(buffer->target(), buffer->id());
    }
    // Array and element-array bindings; pixel pack and unpack bindings.
    void readVertexBuffers();
    void applyVertexBuffers();
    void readPixelBuffers();
    void applyPixelBuffers();

    // ---- Frame-buffer bindings (the read binding is a single-valued item above). ----

    // Binds for drawing and reading (GL_FRAMEBUFFER_EXT), so the cached read binding takes the
    // name too. After a change, and when the frame buffer does the sRGB transfer
    // (hasSrgbFramebuffer) with GL_FRAMEBUFFER_SRGB on, turns GL_FRAMEBUFFER_SRGB off and on again
    // so that the newly bound frame buffer takes the setting.
    void bindFramebuffer(std::uint32_t name) {
        if (drawFramebuffer != name)
            changeFramebuffer(name);
    }
    void readFramebufferBinding();
    void applyFramebufferBinding();

    // ---- Client arrays. ----

    bool isClientArrayEnabled(ClientArray array) const {
        return (clientArrays >> unsigned(array)) & 1u;
    }
    void setClientArrayEnabled(ClientArray array, bool on) {
        if (isClientArrayEnabled(array) != on)
            changeClientArray(array, on);
    }
    void applyClientArrayEnabled(ClientArray array);

#define KY_GL_CLIENT_ARRAY(Name, array)                                                            \
    bool is##Name##Enabled() const {                                                               \
        return isClientArrayEnabled(ClientArray::Name);                                            \
    }                                                                                              \
    void set##Name##Enabled(bool on) {                                                             \
        setClientArrayEnabled(ClientArray::Name, on);                                              \
    }                                                                                              \
    void read##Name##Enabled() {                                                                   \
        clientArrays &= std::uint8_t(~(1u << unsigned(ClientArray::Name)));                        \
    }                                                                                              \
    void apply##Name##Enabled() {                                                                  \
        applyClientArrayEnabled(ClientArray::Name);                                                \
    }
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_CLIENT_ARRAY

    // All three flags to false (not queried); all three applied.
    void readClientArrays() {
        clientArrays = 0;
    }
    void applyClientArrays();

    // ---- Generic vertex-attribute arrays and divisors. ----

    // Compares with bit (index mod 32) of the mask; GL gets the index unchanged.
    bool isVertexAttribArrayEnabled(std::uint32_t index) const {
        return (vertexAttribArrays >> (index & 31u)) & 1u;
    }
    void setVertexAttribArrayEnabled(std::uint32_t index, bool on) {
        if (isVertexAttribArrayEnabled(index) != on)
            changeVertexAttribArray(index, on);
    }
    // Disables every enabled array from first to last inclusive (last is taken as 31 when it is
    // above) and clears their bits; nothing when last is less than first.
    void disableVertexAttribArrays(std::uint32_t first, std::uint32_t last);
    // Every attribute below Ky::glLimits().vertexAttribCount.
    void readVertexAttribArrays();
    void applyVertexAttribArrays();

    // Does nothing for an index at or above Ky::glLimits().vertexAttribCount.
    void setVertexAttribDivisor(std::uint32_t index, std::uint16_t divisor);
    // The cached divisor; 0 for an index at or above Ky::glLimits().vertexAttribCount.
    std::uint16_t vertexAttribDivisor(std::uint32_t index) const;
    // Every attribute below Ky::glLimits().vertexAttribCount.
    void readVertexAttribDivisors();
    void applyVertexAttribDivisors();

    // ---- Whole record. ----

    // Fills the cache from GL (the context initialisation calls it once).
    void readAll();
    // Pushes every cached item to GL without comparing.
    void applyAll();
    // Brings GL and the cache to the snapshot, calling GL only for what differs, apart from the
    // current colour, the clear colour and the material, which are always applied.
    void applyDiff(const GlStateCache& target);

    // ---- Deleted GL objects. ----
    //
    // GL reuses the names of deleted objects; a cached binding of a deleted name would make the
    // cache skip the bind of a new object that got the same name. The deleters of texture,
    // buffer, frame-buffer and program objects therefore call these, before or after the GL
    // delete: every cached binding of the name becomes 0, as GL's own binding does. Name 0 is
    // ignored.
    void forgetTexture(std::uint32_t name);
    void forgetBuffer(std::uint32_t name);
    void forgetFramebuffer(std::uint32_t name);
    // GL keeps a deleted program alive while it is current, so a current program is unbound
    // (glUseProgram(0)) to keep GL equal to the cache.
    void forgetProgram(std::uint32_t name);

private:
    void changeCapability(Capability capability, bool on);
    void changeUnitCapability(UnitFlag capability, bool on);
    void changeUnitCapabilityAtUnit(std::uint32_t unit, UnitFlag capability, bool on);
    void changeUnitCapabilityAtUnitRestoreActive(std::uint32_t unit, UnitFlag capability, bool on);
    void changeTexCoordArray(bool on);
    void changeTexCoordArrayAtUnit(std::uint32_t unit, bool on);
    void changeTexCoordArrayAtUnitRestoreActive(std::uint32_t unit, bool on);
    void changeTextureBinding(TextureTarget target, std::uint32_t name);
    void changeTextureBindingAtUnit(std::uint32_t unit, TextureTarget target, std::uint32_t name);
    void changeTextureBindingAtUnitRestoreActive(std::uint32_t unit, TextureTarget target,
                                                 std::uint32_t name);
    void changeBufferBinding(BufferTarget target, std::uint32_t name);
    void changeFramebuffer(std::uint32_t name);
    void changeClientArray(ClientArray array, bool on);
    void changeVertexAttribArray(std::uint32_t index, bool on);

    void setUnitFlag(std::uint32_t unit, UnitFlag flag, bool on) {
        const std::uint16_t bit = std::uint16_t(1u << unsigned(flag));
        unitFlags[unit] = std::uint16_t(on ? unitFlags[unit] | bit : unitFlags[unit] & ~bit);
    }
    void applyLight(unsigned light);
};

// The process-wide cache, changed by every drawing part of the player.
extern GlStateCache glStateCache;
