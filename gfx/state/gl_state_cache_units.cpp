// The texture-unit items of the GL state cache: active units, per-unit capabilities,
// texture-coordinate client arrays and texture bindings, each with the plain, the ...AtUnit and
// the ...AtUnitRestoreActive form and the direct-state-access and the unit-selecting paths.

#include "gfx/state/gl_state_cache.h"

#include "gfx/binding/gl_context.h"
#include "gfx/state/gl_state_cache_detail.h"

#include <algorithm>

using namespace GlStateCacheDetail;

namespace {

// Mirrors per-unit GL state: capability flags, texture-coordinate array flags and the texture
// names in textureBindings, along with the active and client-active unit. The change methods write
// the mirror and call GL without comparing values themselves; read methods update the mirror, and
// apply methods push it to GL. With direct state access a unit is addressed in the call itself;
// otherwise it is selected first, so the plain forms rely on activeTexture or clientActiveTexture
// agreeing with GL. The bindings by GL target at the end translate the target to a table index and
// hand over to the methods for cached targets.
GLenum unitEnum(std::uint32_t unit) {
    return GLenum(GL_TEXTURE0 + unit);
}

// Selects the active (or client-active) unit again through the cache when the scope ends, also
// when a call throws. Units are handled as 8-bit numbers.
class ActiveUnitKeeper {
public:
    // Remembers the cache's unit rather than asking GL, so it must be constructed before the unit
    // is switched. The 8-bit member holds units 0 to 255.
    explicit ActiveUnitKeeper(GlStateCache& cache)
        : cache_(cache), previous_(std::uint8_t(cache.activeTexture)) {}
    ~ActiveUnitKeeper() { cache_.setActiveTexture(previous_); }
    // A copy would select the old unit a second time when it is destroyed, possibly after another
    // unit has been chosen.
    ActiveUnitKeeper(const ActiveUnitKeeper&) = delete;
    ActiveUnitKeeper& operator=(const ActiveUnitKeeper&) = delete;

private:
    GlStateCache& cache_;
    std::uint8_t previous_;
};

// Counterpart of ActiveUnitKeeper for the client-active unit, a separate GL selector that governs
// the texture-coordinate arrays and not the bindings or capabilities.
class ClientActiveUnitKeeper {
public:
    explicit ClientActiveUnitKeeper(GlStateCache& cache)
        : cache_(cache), previous_(std::uint8_t(cache.clientActiveTexture)) {}
    ~ClientActiveUnitKeeper() { cache_.setClientActiveTexture(previous_); }
    ClientActiveUnitKeeper(const ClientActiveUnitKeeper&) = delete;
    ClientActiveUnitKeeper& operator=(const ClientActiveUnitKeeper&) = delete;

private:
    GlStateCache& cache_;
    std::uint8_t previous_;
};

// The active unit as GL reports it, as a unit index.
std::uint32_t queryActiveUnit(GLenum query) {
    // GL reports the selector as an enumerant, and the cache stores its distance from GL_TEXTURE0:
    // GL_TEXTURE2 becomes 2.
    return std::uint32_t(queryInteger(query) - GL_TEXTURE0);
}

// These calls take the plain unit index, not a GL_TEXTURE0-based enumerant, and leave the active
// unit alone.
void setGlEnabledIndexed(GLenum capability, std::uint32_t unit, bool on) {
    if (on)
        glEnableIndexedEXT(capability, unit);
    else
        glDisableIndexedEXT(capability, unit);
}

void setGlTexCoordArrayIndexed(std::uint32_t unit, bool on) {
    if (on)
        glEnableClientStateIndexedEXT(GL_TEXTURE_COORD_ARRAY, unit);
    else
        glDisableClientStateIndexedEXT(GL_TEXTURE_COORD_ARRAY, unit);
}

} // namespace

// ---- Active units ----

void GlStateCache::readActiveTexture() {
    activeTexture = queryActiveUnit(GL_ACTIVE_TEXTURE);
}

void GlStateCache::applyActiveTexture() {
    glActiveTexture(unitEnum(activeTexture));
}

void GlStateCache::readClientActiveTexture() {
    clientActiveTexture = queryActiveUnit(GL_CLIENT_ACTIVE_TEXTURE);
}

void GlStateCache::applyClientActiveTexture() {
    glClientActiveTexture(unitEnum(clientActiveTexture));
}

// ---- Per-unit capabilities ----

void GlStateCache::changeUnitCapability(UnitFlag capability, bool on) {
    // The flag is filed under the cached active unit while glEnable acts on GL's active unit, so
    // the two must agree or the flag lands on the wrong unit.
    setUnitFlag(activeTexture, capability, on);
    setGlEnabled(unitCapabilityEnums[unsigned(capability)], on);
}

void GlStateCache::changeUnitCapabilityAtUnit(std::uint32_t unit, UnitFlag capability, bool on) {
    setUnitFlag(unit, capability, on);
    const GLenum glCapability = unitCapabilityEnums[unsigned(capability)];
    // The two paths leave different selections behind: the indexed call keeps the active unit,
    // while the other path leaves the given unit active. Callers that depend on the selection
    // afterwards need the form that restores it.
    if (hasDirectStateAccess()) {
        setGlEnabledIndexed(glCapability, unit, on);
        return;
    }
    setActiveTexture(unit);
    setGlEnabled(glCapability, on);
}

void GlStateCache::changeUnitCapabilityAtUnitRestoreActive(std::uint32_t unit, UnitFlag capability,
                                                           bool on) {
    const GLenum glCapability = unitCapabilityEnums[unsigned(capability)];
    if (hasDirectStateAccess()) {
        setUnitFlag(unit, capability, on);
        setGlEnabledIndexed(glCapability, unit, on);
        return;
    }
    // The keeper has to exist before setActiveTexture, or it would record the new unit as the one
    // to return to. With unit 0 active and a change at unit 3, the calls select 3, set the
    // capability and select 0 again.
    const ActiveUnitKeeper keeper(*this);
    setActiveTexture(std::uint8_t(unit));
    setUnitFlag(unit, capability, on);
    setGlEnabled(glCapability, on);
}

void GlStateCache::readUnitEnabled(UnitFlag capability) {
    // glIsEnabled answers for GL's active unit, so activeTexture must already match it;
    // readActiveTexture brings it in line.
    setUnitFlag(activeTexture, capability, queryEnabled(unitCapabilityEnums[unsigned(capability)]));
}

void GlStateCache::applyUnitEnabled(UnitFlag capability) {
    setGlEnabled(unitCapabilityEnums[unsigned(capability)],
                 isUnitFlagSet(activeTexture, capability));
}

void GlStateCache::readUnitEnabledAllUnits(UnitFlag capability) {
    const GLenum glCapability = unitCapabilityEnums[unsigned(capability)];
    // Taken from GL, not from the cache, since a read must hold even when the cached unit is out
    // of date.
    const GLint active = queryInteger(GL_ACTIVE_TEXTURE);
    const bool indexed = hasDirectStateAccess();
    for (unsigned unit = 0; unit < unitCount(); ++unit) {
        bool on;
        if (indexed) {
            on = glIsEnabledIndexedEXT(glCapability, unit) == GL_TRUE;
        } else {
            // The loop selects units directly in GL and leaves activeTexture untouched; the code
            // after the loop brings both back in step.
            glActiveTexture(unitEnum(unit));
            on = queryEnabled(glCapability);
        }
        setUnitFlag(unit, capability, on);
    }
    // Returns GL to the unit found at the start. The indexed path never moved it, so it needs no
    // call.
    if (!indexed)
        glActiveTexture(GLenum(active));
    // Stores the queried unit on both paths, so reading the flags also refreshes the cached active
    // unit; GL_TEXTURE3 yields 3.
    activeTexture = std::uint32_t(active - GL_TEXTURE0);
}

void GlStateCache::applyUnitEnabledAllUnits(UnitFlag capability) {
    const GLenum glCapability = unitCapabilityEnums[unsigned(capability)];
    const bool indexed = hasDirectStateAccess();
    for (unsigned unit = 0; unit < unitCount(); ++unit) {
        const bool on = isUnitFlagSet(unit, capability);
        if (indexed) {
            setGlEnabledIndexed(glCapability, unit, on);
        } else {
            glActiveTexture(unitEnum(unit));
            setGlEnabled(glCapability, on);
        }
    }
    // Without indexed calls the loop ends with the last unit selected in GL, so the cached unit
    // must be selected again. On the indexed path this still pushes the cached selection.
    applyActiveTexture();
}

void GlStateCache::readUnitEnables() {
    const GLint active = queryInteger(GL_ACTIVE_TEXTURE);
    const bool indexed = hasDirectStateAccess();
    // Units form the outer loop so that each is selected once for all its capabilities; the other
    // nesting would switch units for every capability.
    for (unsigned unit = 0; unit < unitCount(); ++unit) {
        if (!indexed)
            glActiveTexture(unitEnum(unit));
        for (unsigned capability = 0; capability < std::size(unitCapabilityEnums); ++capability) {
            const GLenum glCapability = unitCapabilityEnums[capability];
            const bool on = indexed ? glIsEnabledIndexedEXT(glCapability, unit) == GL_TRUE
                                    : queryEnabled(glCapability);
            // The loop index serves as the UnitFlag because unitCapabilityEnums is laid out in the
            // order of the flags.
            setUnitFlag(unit, UnitFlag(capability), on);
        }
    }
    if (!indexed)
        glActiveTexture(GLenum(active));
    activeTexture = std::uint32_t(active - GL_TEXTURE0);
}

void GlStateCache::applyUnitEnables() {
    const bool indexed = hasDirectStateAccess();
    for (unsigned unit = 0; unit < unitCount(); ++unit) {
        // Bypasses setActiveTexture on purpose of the final step: activeTexture must keep its
        // value, as applyActiveTexture selects it after the loop.
        if (!indexed)
            glActiveTexture(unitEnum(unit));
        for (unsigned capability = 0; capability < std::size(unitCapabilityEnums); ++capability) {
            const GLenum glCapability = unitCapabilityEnums[capability];
            const bool on = isUnitFlagSet(unit, UnitFlag(capability));
            if (indexed)
                setGlEnabledIndexed(glCapability, unit, on);
            else
                setGlEnabled(glCapability, on);
        }
    }
    applyActiveTexture();
}

// ---- Texture-coordinate client arrays ----

void GlStateCache::changeTexCoordArray(bool on) {
    // Texture-coordinate arrays follow the client-active unit, so indexing by activeTexture here
    // would mark the wrong unit whenever the two selectors differ.
    setUnitFlag(clientActiveTexture, UnitFlag::TexCoordArray, on);
    setGlClientStateEnabled(GL_TEXTURE_COORD_ARRAY, on);
}

void GlStateCache::changeTexCoordArrayAtUnit(std::uint32_t unit, bool on) {
    setUnitFlag(unit, UnitFlag::TexCoordArray, on);
    if (hasDirectStateAccess()) {
        setGlTexCoordArrayIndexed(unit, on);
        return;
    }
    // Only this path moves the client-active unit, and it stays on the given unit afterwards.
    setClientActiveTexture(unit);
    setGlClientStateEnabled(GL_TEXTURE_COORD_ARRAY, on);
}

void GlStateCache::changeTexCoordArrayAtUnitRestoreActive(std::uint32_t unit, bool on) {
    if (hasDirectStateAccess()) {
        setUnitFlag(unit, UnitFlag::TexCoordArray, on);
        setGlTexCoordArrayIndexed(unit, on);
        return;
    }
    // Records the client-active unit before the switch below and selects it again on return, after
    // the array has been changed.
    const ClientActiveUnitKeeper keeper(*this);
    setClientActiveTexture(std::uint8_t(unit));
    setUnitFlag(unit, UnitFlag::TexCoordArray, on);
    setGlClientStateEnabled(GL_TEXTURE_COORD_ARRAY, on);
}

void GlStateCache::readTexCoordArrayEnabled() {
    setUnitFlag(clientActiveTexture, UnitFlag::TexCoordArray, false);
}

void GlStateCache::applyTexCoordArrayEnabled() {
    setGlClientStateEnabled(GL_TEXTURE_COORD_ARRAY, isTexCoordArrayEnabled());
}

void GlStateCache::readTexCoordArraysAllUnits() {
    for (unsigned unit = 0; unit < unitCount(); ++unit)
        setUnitFlag(unit, UnitFlag::TexCoordArray, false);
    readClientActiveTexture();
}

void GlStateCache::applyTexCoordArraysAllUnits() {
    const bool indexed = hasDirectStateAccess();
    for (unsigned unit = 0; unit < unitCount(); ++unit) {
        const bool on = isUnitFlagSet(unit, UnitFlag::TexCoordArray);
        if (indexed) {
            setGlTexCoordArrayIndexed(unit, on);
        } else {
            // Moves GL's client-active unit without touching clientActiveTexture, which still
            // holds the unit to select at the end.
            glClientActiveTexture(unitEnum(unit));
            setGlClientStateEnabled(GL_TEXTURE_COORD_ARRAY, on);
        }
    }
    applyClientActiveTexture();
}

// ---- Texture bindings ----

void GlStateCache::changeTextureBinding(TextureTarget target, std::uint32_t name) {
    // Bindings are stored by target first and unit second, since GL keeps a separate binding for
    // each target on each unit. Binding a 2D texture therefore leaves a cube map on the same unit
    // in place.
    textureBindings[unsigned(target)][activeTexture] = name;
    glBindTexture(textureTargetEnums[unsigned(target)], name);
}

void GlStateCache::changeTextureBindingAtUnit(std::uint32_t unit, TextureTarget target,
                                              std::uint32_t name) {
    textureBindings[unsigned(target)][unit] = name;
    const GLenum glTarget = textureTargetEnums[unsigned(target)];
    if (hasDirectStateAccess()) {
        // Unlike the indexed enable calls, this one expects the unit as an enumerant, hence
        // unitEnum. It binds without moving the active unit.
        glBindMultiTextureEXT(unitEnum(unit), glTarget, name);
        return;
    }
    setActiveTexture(unit);
    glBindTexture(glTarget, name);
}

void GlStateCache::changeTextureBindingAtUnitRestoreActive(std::uint32_t unit, TextureTarget target,
                                                           std::uint32_t name) {
    const GLenum glTarget = textureTargetEnums[unsigned(target)];
    if (hasDirectStateAccess()) {
        textureBindings[unsigned(target)][unit] = name;
        glBindMultiTextureEXT(unitEnum(unit), glTarget, name);
        return;
    }
    // Declared ahead of the switch so that the earlier unit is the one restored, once the bind
    // below is done.
    const ActiveUnitKeeper keeper(*this);
    setActiveTexture(std::uint8_t(unit));
    textureBindings[unsigned(target)][unit] = name;
    glBindTexture(glTarget, name);
}

int GlStateCache::findTargetTextureUnit(TextureTarget target, std::uint32_t name, int count) const {
    // Name 0 stands for no texture, so a search for it would match the first unit with nothing
    // bound to the target.
    if (name == 0)
        return -1;
    // Limits the search to the units the cache has room for. A count of 0 or less skips the loop
    // and gives -1.
    const int units = std::min(count, int(textureUnitCapacity));
    // Searches the cached names without asking GL, and the lowest matching unit wins: with texture
    // 7 on units 1 and 4, a count of 8 gives 1 and a count of 1 gives -1.
    for (int unit = 0; unit < units; ++unit) {
        if (textureBindings[unsigned(target)][unit] == name)
            return unit;
    }
    return -1;
}

void GlStateCache::readTargetTextureBinding(TextureTarget target) {
    // The query reports the binding of GL's active unit, so activeTexture must match GL for the
    // name to be stored under the right unit.
    textureBindings[unsigned(target)][activeTexture] =
        std::uint32_t(queryInteger(textureBindingQueries[unsigned(target)]));
}

void GlStateCache::applyTargetTextureBinding(TextureTarget target) {
    glBindTexture(textureTargetEnums[unsigned(target)],
                  textureBindings[unsigned(target)][activeTexture]);
}

void GlStateCache::readTargetTextureBindingAllUnits(TextureTarget target) {
    const GLenum query = textureBindingQueries[unsigned(target)];
    const GLint active = queryInteger(GL_ACTIVE_TEXTURE);
    const bool indexed = hasDirectStateAccess();
    for (unsigned unit = 0; unit < unitCount(); ++unit) {
        // Starts at 0 so that a query that writes nothing records no texture instead of an
        // indeterminate value.
        GLint name = 0;
        if (indexed) {
            // The indexed query takes the plain unit number and spares the switch of the active
            // unit.
            glGetIntegerIndexedvEXT(query, unit, &name);
        } else {
            glActiveTexture(unitEnum(unit));
            glGetIntegerv(query, &name);
        }
        textureBindings[unsigned(target)][unit] = std::uint32_t(name);
    }
    if (!indexed)
        glActiveTexture(GLenum(active));
    // The cached unit is replaced by the one GL reported, even where no unit was switched.
    activeTexture = std::uint32_t(active - GL_TEXTURE0);
}

void GlStateCache::applyTargetTextureBindingAllUnits(TextureTarget target) {
    const GLenum glTarget = textureTargetEnums[unsigned(target)];
    const bool indexed = hasDirectStateAccess();
    for (unsigned unit = 0; unit < unitCount(); ++unit) {
        // Names of 0 are bound too, which clears whatever GL still holds for this target on that
        // unit.
        const std::uint32_t name = textureBindings[unsigned(target)][unit];
        if (indexed) {
            glBindMultiTextureEXT(unitEnum(unit), glTarget, name);
        } else {
            glActiveTexture(unitEnum(unit));
            glBindTexture(glTarget, name);
        }
    }
    applyActiveTexture();
}

void GlStateCache::readTextureBindings() {
    const GLint active = queryInteger(GL_ACTIVE_TEXTURE);
    const bool indexed = hasDirectStateAccess();
    for (unsigned unit = 0; unit < unitCount(); ++unit) {
        if (!indexed)
            glActiveTexture(unitEnum(unit));
        // The target index addresses both the query table and the rows of textureBindings, so
        // their order must stay the same.
        for (unsigned target = 0; target < textureTargetCount; ++target) {
            GLint name = 0;
            if (indexed)
                glGetIntegerIndexedvEXT(textureBindingQueries[target], unit, &name);
            else
                glGetIntegerv(textureBindingQueries[target], &name);
            textureBindings[target][unit] = std::uint32_t(name);
        }
    }
    // Undoes the selections made in the loop, which would otherwise leave GL on the last unit
    // read.
    if (!indexed)
        glActiveTexture(GLenum(active));
    activeTexture = std::uint32_t(active - GL_TEXTURE0);
}

void GlStateCache::applyTextureBindings() {
    const bool indexed = hasDirectStateAccess();
    for (unsigned unit = 0; unit < unitCount(); ++unit) {
        if (!indexed)
            glActiveTexture(unitEnum(unit));
        for (unsigned target = 0; target < textureTargetCount; ++target) {
            const std::uint32_t name = textureBindings[target][unit];
            if (indexed)
                glBindMultiTextureEXT(unitEnum(unit), textureTargetEnums[target], name);
            else
                glBindTexture(textureTargetEnums[target], name);
        }
    }
    // Ends on the cached active unit, which the loop's direct glActiveTexture calls did not
    // change.
    applyActiveTexture();
}

// ---- Bindings by GL target ----

void GlStateCache::bindTexture(std::uint32_t target, std::uint32_t name) {
    // Left unset by a failed search, so it may be used only after findTextureTarget returns true.
    // For a target outside the table neither the cache nor GL is touched.
    TextureTarget cached;
    if (findTextureTarget(target, cached))
        bindTargetTexture(cached, name);
}

void GlStateCache::bindTextureAtUnit(std::uint32_t unit, std::uint32_t target, std::uint32_t name) {
    TextureTarget cached;
    if (findTextureTarget(target, cached))
        bindTargetTextureAtUnit(unit, cached, name);
}

void GlStateCache::bindTextureAtUnitRestoreActive(std::uint32_t unit, std::uint32_t target,
                                                  std::uint32_t name) {
    TextureTarget cached;
    // An unlisted target returns before any unit is switched, so the active unit stays as it was.
    if (findTextureTarget(target, cached))
        bindTargetTextureAtUnitRestoreActive(unit, cached, name);
}

std::uint32_t GlStateCache::textureBinding(std::uint32_t target) const {
    TextureTarget cached;
    // A result of 0 has two meanings: nothing is bound to the target on the active unit, or the
    // target is not one the cache tracks.
    return findTextureTarget(target, cached) ? textureBindingAtUnit(activeTexture, cached) : 0;
}

int GlStateCache::findTextureUnit(std::uint32_t target, std::uint32_t name, int count) const {
    TextureTarget cached;
    // An untracked target gives -1, the same answer as a texture that is not bound within the
    // searched units.
    return findTextureTarget(target, cached) ? findTargetTextureUnit(cached, name, count) : -1;
}
