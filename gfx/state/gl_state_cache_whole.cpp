// The whole-record operations of the GL state cache: readAll, applyAll and applyDiff.

#include "gfx/state/gl_state_cache.h"

#include "gfx/binding/gl_context.h"
#include "gfx/binding/gl_errors.h"
#include "gfx/state/gl_state_cache_detail.h"

#include <algorithm>

using namespace GlStateCacheDetail;

namespace {

// The smaller of the driver's limit and the cache's array size. The loops of applyDiff index the
// per-attribute fields with it, so a driver offering 32 attributes against room for 16 gives 16
// and never an index past the arrays.
unsigned attribCount() {
    return std::min(Ky::glLimits().vertexAttribCount, GlStateCache::vertexAttribCapacity);
}

// The one capability in the loops of readAll and applyAll that needs a support test of its own
// before GL may be asked about it.
constexpr auto framebufferSrgb = GlStateCache::Capability::FramebufferSrgb;

// Without this extension GL has a single frame-buffer binding, so there is no separate read
// binding to query or set.
bool hasReadFramebuffer() {
    return glExtensionTable()[Ky::GlExtension::ExtFramebufferBlit];
}
bool hasInstancedArrays() {
    return glExtensionTable()[Ky::GlExtension::ArbInstancedArrays];
}

} // namespace

// Refills the record from GL group by group. A group whose feature the context lacks is not
// queried, since GL answers an unknown enum with an error.
void GlStateCache::readAll() {
    readColor();
    readClearColor();
    readColorMask();
    readDepthMask();
    readDepthFunc();
    readMatrixMode();
    // The capability's number is also its bit position in capabilities, so numbers must stay below
    // the width of that word.
    for (unsigned capability = 0; capability < capabilityCount; ++capability) {
        // Without sRGB support the flag is cleared rather than queried, so the record says
        // disabled and not whatever it held before.
        if (Capability(capability) == framebufferSrgb && !hasSrgbFramebuffer())
            capabilities &= ~(1u << capability);
        else
            readEnabled(Capability(capability));
    }
    readClientArrays();
    readTextureBindings();
    readUnitEnables();
    readTexCoordArraysAllUnits();
    readViewport();
    readDrawBuffer();
    readScissor();
    readBlend();
    readAlphaFunc();
    readMaterial();
    readColorMaterial();
    readPolygonOffset();
    readLineWidth();
    readPointSize();
    readShadeModel();
    readUnpackAlignment();
    readFrontFace();
    readLights();
    readLightModel();
    if (hasBufferObjects())
        readVertexBuffers();
    if (hasPixelBufferObjects())
        readPixelBuffers();
    // The order matters in applyAll, where this block has its counterpart; the read binding is a
    // nested case because it needs both features.
    if (hasFramebufferObjects()) {
        readFramebufferBinding();
        if (hasReadFramebuffer())
            readReadFramebufferBinding();
    }
    if (hasShaders()) {
        readProgram();
        readVertexAttribArrays();
    }
    if (hasInstancedArrays())
        readVertexAttribDivisors();
    // GL keeps an error recorded until it is fetched, so one check at the end covers the queries
    // above.
    checkGlError();
}

// The counterpart of readAll: the same groups in the same order, from the record to GL. A field
// added to one of the two needs its step in the other, and normally one in applyDiff as well.
void GlStateCache::applyAll() {
    applyColor();
    applyClearColor();
    applyColorMask();
    applyDepthMask();
    applyDepthFunc();
    applyMatrixMode();
    for (unsigned capability = 0; capability < capabilityCount; ++capability) {
        // Skips the sRGB switch where the context lacks it; enabling or disabling an unknown
        // capability is a GL error.
        if (Capability(capability) != framebufferSrgb || hasSrgbFramebuffer())
            applyEnabled(Capability(capability));
    }
    applyClientArrays();
    applyTextureBindings();
    applyUnitEnables();
    applyTexCoordArraysAllUnits();
    applyViewport();
    applyDrawBuffer();
    applyScissor();
    applyBlend();
    applyAlphaFunc();
    applyMaterial();
    applyColorMaterial();
    applyPolygonOffset();
    applyLineWidth();
    applyPointSize();
    applyShadeModel();
    applyUnpackAlignment();
    applyFrontFace();
    applyLights();
    applyLightModel();
    if (hasBufferObjects())
        applyVertexBuffers();
    if (hasPixelBufferObjects())
        applyPixelBuffers();
    if (hasFramebufferObjects()) {
        // Must come before the read binding: binding for drawing binds for reading too and would
        // overwrite it.
        applyFramebufferBinding();
        if (hasReadFramebuffer())
            applyReadFramebufferBinding();
    }
    if (hasShaders()) {
        applyProgram();
        applyVertexAttribArrays();
    }
    if (hasInstancedArrays())
        applyVertexAttribDivisors();
    checkGlError();
}

// Brings GL and this record to the values of target by passing each field to the matching set
// operation. Those compare with this record to leave out needless GL calls, so the record must
// agree with GL on entry. The target is only read, and may be this very object.
void GlStateCache::applyDiff(const GlStateCache& target) {
    // The colours are applied always.
    setColor(target.color);
    setClearColor(target.clearColor);

    // The four write flags share one word with a bit each and are unpacked here: with only the red
    // and alpha bits set, the call gets true, false, false, true.
    setColorMask((target.writeMasks & redWriteBit) != 0, (target.writeMasks & greenWriteBit) != 0,
                 (target.writeMasks & blueWriteBit) != 0, (target.writeMasks & alphaWriteBit) != 0);
    setDepthMask(target.isDepthMaskEnabled());
    setDepthFunc(target.depthFunc);
    setMatrixMode(target.matrixMode);

    for (unsigned capability = 0; capability < capabilityCount; ++capability)
        setEnabled(Capability(capability), target.isEnabled(Capability(capability)));
    for (unsigned array = 0; array < unsigned(ClientArray::Count); ++array)
        setClientArrayEnabled(ClientArray(array), target.isClientArrayEnabled(ClientArray(array)));
    if (hasShaders()) {
        for (unsigned index = 0; index < attribCount(); ++index)
            setVertexAttribArrayEnabled(index, target.isVertexAttribArrayEnabled(index));
    }

    // Each unit is brought up to date in full before the next one. The calls may move the active
    // and client-active units on the way, which is why both selections are set only after the
    // loop.
    for (unsigned unit = 0; unit < unitCount(); ++unit) {
        for (unsigned binding = 0; binding < textureTargetCount; ++binding)
            bindTargetTextureAtUnit(unit, TextureTarget(binding),
                                    target.textureBindings[binding][unit]);
        // Stops at CapabilityCount; the texture-coordinate array is client state, switched by
        // other GL calls, and is handled below.
        for (unsigned capability = 0; capability < unsigned(UnitFlag::CapabilityCount);
             ++capability)
            setUnitEnabledAtUnit(unit, UnitFlag(capability),
                                 target.isUnitFlagSet(unit, UnitFlag(capability)));
        // No indexed call here: the unit is made client-active through the cache.
        const bool texCoords = target.isUnitFlagSet(unit, UnitFlag::TexCoordArray);
        // Compared by hand, so that a unit whose flag already matches is not made client-active
        // for nothing.
        if (isUnitFlagSet(unit, UnitFlag::TexCoordArray) != texCoords) {
            // Must precede the switch below, because GL applies GL_TEXTURE_COORD_ARRAY to the
            // client-active unit only.
            setClientActiveTexture(unit);
            setUnitFlag(unit, UnitFlag::TexCoordArray, texCoords);
            setGlClientStateEnabled(GL_TEXTURE_COORD_ARRAY, texCoords);
        }
    }
    // Set last, so that the units left selected are the target's and not those the loop touched
    // last.
    setActiveTexture(target.activeTexture);
    setClientActiveTexture(target.clientActiveTexture);

    setViewport(target.viewport);
    setDrawBuffer(target.drawBuffer);

    // The scissor stack: GL is scissored only when the box in force changes.
    const bool scissorChanged = scissorCount != target.scissorCount ||
                                (scissorCount > 0 && scissorStack[scissorCount - 1] !=
                                                         target.scissorStack[scissorCount - 1]);
    // std::copy must not be given its own source as destination, hence the test. The whole stack
    // is taken over, so boxes below the top may change without any GL call.
    if (&target != this)
        std::copy(std::begin(target.scissorStack), std::end(target.scissorStack),
                  std::begin(scissorStack));
    // Changed only after scissorChanged was worked out, since that compares the old count and top
    // box. Going from two boxes to one scissors again even when the top boxes are equal; two empty
    // stacks compare no box at all.
    scissorCount = target.scissorCount;
    if (scissorChanged)
        applyScissor();

    setBlendFunc(target.blendSrc, target.blendDst);
    setBlendEquation(target.blendEquation);
    setBlendColor(target.blendColor);
    setAlphaFunc(target.alphaFunc, target.alphaRef);

    // The material is applied always.
    if (&target != this) {
        // The colours are copied as one flat run of 8 * 4 = 32 values, beginning at the first
        // component of the first colour.
        std::copy(&target.materialColors[0][0], &target.materialColors[0][0] + 8 * 4,
                  &materialColors[0][0]);
        std::copy(std::begin(target.materialShininess), std::end(target.materialShininess),
                  std::begin(materialShininess));
    }
    // Takes no argument and so sends what this record holds: the copies above must be done first.
    applyMaterial();

    setColorMaterial(target.colorMaterialFace, target.colorMaterialMode);
    setPolygonOffset(target.polygonOffsetFactor, target.polygonOffsetUnits);
    setLineWidth(target.lineWidth);
    setPointSize(target.pointSize);
    setShadeModel(target.shadeModel);
    setUnpackAlignment(target.unpackAlignment);
    setFrontFace(target.frontFace);

    for (unsigned light = 0; light < lightCount(); ++light)
        setLight(light, target.lights[light]);

    setLightModelAmbient(target.lightModelAmbient);
    setLightModelColorControl(target.lightModelColorControl);
    setLightModelLocalViewer(target.lightModelLocalViewer != 0);
    setLightModelTwoSide(target.lightModelTwoSide != 0);

    if (hasBufferObjects()) {
        for (unsigned buffer = 0; buffer < bufferTargetCount; ++buffer)
            bindTargetBuffer(BufferTarget(buffer), target.bufferBindings[buffer]);
    }
    if (hasFramebufferObjects()) {
        // Draw before read: for a target with draw 3 and read 5, this binds 3 for both and the
        // next call moves reading to 5. The other way round, reading would end on 3.
        bindFramebuffer(target.drawFramebuffer);
        if (hasReadFramebuffer())
            bindReadFramebuffer(target.readFramebuffer);
    }
    if (hasShaders())
        useProgram(target.program);
    if (hasInstancedArrays()) {
        for (unsigned index = 0; index < attribCount(); ++index)
            setVertexAttribDivisor(index, target.vertexAttribDivisors[index]);
    }
}
