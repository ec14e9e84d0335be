/*
 * Compares a GlStateCache with the live GL state, or with another cache, and returns one line of
 * text per item that differs; an empty list means they agree. Both sides of an item are turned
 * into lists of doubles, which one helper compares exactly and formats. Many of the items come
 * from gl_state_items.inc, which is included once per kind of item with that kind's macro defined
 * just before and removed just after. The comparison with GL needs a current context and selects
 * texture units while it reads, putting the earlier selection back. The comparison of two caches
 * makes no GL calls of its own.
 */
#include "tests/support/gl_state_comparison.h"

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_context.h"
#include "gfx/binding/gl_features.h"

#include <algorithm>
#include <functional>
#include <sstream>

namespace KyTest {

namespace {

using Values = std::vector<double>;

// The stream prints six significant digits, so two values that differ further down look the same
// in the message although compare reported them.
std::string show(const Values& values) {
    std::ostringstream out;
    out << "(";
    for (std::size_t i = 0; i < values.size(); ++i)
        out << (i ? ", " : "") << values[i];
    out << ")";
    return out.str();
}

// NaN-free state compares exactly: GL hands back the values it was given.
void compare(std::vector<std::string>& out, const std::string& item, const Values& mine,
             const Values& theirs, const char* myName, const char* theirName) {
    // Lists of different lengths also count as different. A depth mask that is on in the cache and
    // off in GL gives "DepthMask: cache (1) GL (0)".
    if (mine != theirs)
        out.push_back(item + ": " + myName + " " + show(mine) + " " + theirName + " " +
                      show(theirs));
}

// Taking the array by reference lets the compiler find its length, so a field that changes size is
// still compared whole. Widening float to double is exact and adds no false difference.
template <std::size_t N> Values floats(const float (&values)[N]) {
    return Values(std::begin(values), std::end(values));
}

// GL writes as many values as the query has, whatever count says, so the buffer has room for a 4x4
// matrix, the 16 floats of GL's matrix queries. count only picks how many are kept and must not
// exceed 16.
Values glFloats(GLenum query, int count) {
    GLfloat values[16] = {};
    glGetFloatv(query, values);
    return Values(values, values + count);
}

// Returns a double so that the result can stand in a braced Values list, where an int variable
// would be a narrowing error. When GL rejects the query it writes nothing, so the result is 0 and
// a GL error is left pending.
double glInteger(GLenum query) {
    GLint value = 0;
    glGetIntegerv(query, &value);
    return value;
}

// glIsEnabled also answers for client arrays such as GL_TEXTURE_COORD_ARRAY. For state kept per
// texture unit it answers for the selected unit alone, which is why those items go through
// perUnit.
double glFlag(GLenum capability) {
    return glIsEnabled(capability) == GL_TRUE ? 1 : 0;
}

// The smaller of the driver's count and the cache's capacity: GL is not asked about a unit it
// lacks, and the cache is not read past its last slot. The two functions below do the same for
// lights and vertex attributes.
unsigned units() {
    return std::min(Ky::glLimits().textureUnitCount, GlStateCache::textureUnitCapacity);
}
unsigned lights() {
    return std::min(Ky::glLimits().lightCount, GlStateCache::lightCapacity);
}
unsigned attribs() {
    return std::min(Ky::glLimits().vertexAttribCount, GlStateCache::vertexAttribCapacity);
}

// Runs `query` with each unit selected in turn (client-selected when `client` is set) and
// selects GL's previous unit again.
Values perUnit(bool client, const std::function<double()>& query) {
    // GL has two separate selections: the client one governs texture coordinate arrays, the other
    // one texture bindings and enables.
    const GLenum selection = client ? GL_CLIENT_ACTIVE_TEXTURE : GL_ACTIVE_TEXTURE;
    // Read before the loop changes it. GL reports the selection as an enum (GL_TEXTURE0 plus the
    // unit), so it can be handed back unchanged afterwards.
    const GLenum previous = GLenum(glInteger(selection));
    Values values;
    for (unsigned unit = 0; unit < units(); ++unit) {
        if (client)
            glClientActiveTexture(GL_TEXTURE0 + unit);
        else
            glActiveTexture(GL_TEXTURE0 + unit);
        values.push_back(query());
    }
    if (client)
        glClientActiveTexture(previous);
    else
        glActiveTexture(previous);
    return values;
}

} // namespace

// The cache is taken as const and GL is queried directly, so a wrong cached value cannot hide
// itself. Without withScissor the scissor box is left out of the comparison.
std::vector<std::string> differencesFromGl(const GlStateCache& c, bool withScissor) {
    std::vector<std::string> out;
    auto check = [&out](const std::string& item, const Values& cached, const Values& gl) {
        compare(out, item, cached, gl, "cache", "GL");
    };

    check("Color", floats(c.color), glFloats(GL_CURRENT_COLOR, 4));
    check("ClearColor", floats(c.clearColor), glFloats(GL_COLOR_CLEAR_VALUE, 4));
    {
        GLboolean mask[4] = {};
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        // Packs GL's four flags into the cache's layout, red in bit 0 up to alpha in bit 3: red
        // and blue alone give 1 | 4 = 5. The & 15 drops the other bits of writeMasks, which do not
        // belong to the colour mask.
        check("ColorMask", {double(c.writeMasks & 15)},
              {double(mask[0] | mask[1] << 1 | mask[2] << 2 | mask[3] << 3)});
        GLboolean depth = 0;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depth);
        check("DepthMask", {double(c.isDepthMaskEnabled())}, {double(depth != 0)});
    }

    // The draw buffer belongs to the bound frame buffer: while a frame-buffer object is bound,
    // GL reports that object's draw buffer.
    const bool windowDrawn = glInteger(GL_FRAMEBUFFER_BINDING_EXT) == 0;
// The item's kind picks the query: Float keeps the fraction, Flag turns any non-zero value into 1
// to match a cached bool, and any other kind compares the integer as it is. DrawBuffer is passed
// over while a frame-buffer object is bound.
#define KY_GL_VALUE(Name, Type, field, setter, call, kind, query, fallback)                        \
    if (windowDrawn || std::string(#Name) != "DrawBuffer")                                         \
        check(#Name, {double(c.field)},                                                            \
              {std::string(#kind) == "Float"  ? glFloats(query, 1)[0]                              \
               : std::string(#kind) == "Flag" ? double(glInteger(query) != 0)                      \
                                              : glInteger(query)});
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_VALUE

// Name is pasted into the accessor's name, so each capability in the list needs a matching
// is...Enabled() method on the cache, or this does not compile.
#define KY_GL_CAPABILITY(Name, capability)                                                         \
    check(#Name "Enabled", {double(c.is##Name##Enabled())}, {glFlag(capability)});
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_CAPABILITY

#define KY_GL_CLIENT_ARRAY(Name, array)                                                            \
    check(#Name "Enabled", {double(c.is##Name##Enabled())}, {glFlag(array)});
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_CLIENT_ARRAY

// The cache is read by unit index and GL by selecting each unit, both from unit 0 up to units(),
// so entry i of either list belongs to unit i.
#define KY_GL_UNIT_CAPABILITY(Name, capability)                                                    \
    {                                                                                              \
        Values cached;                                                                             \
        for (unsigned unit = 0; unit < units(); ++unit)                                            \
            cached.push_back(c.is##Name##EnabledAtUnit(unit));                                     \
        check(#Name "Enabled per unit", cached,                                                    \
              perUnit(false, [] { return glFlag(capability); }));                                  \
    }
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_UNIT_CAPABILITY

// Compares texture names, with 0 for no texture bound. The Name in the list must also be a member
// of GlStateCache::TextureTarget.
#define KY_GL_TEXTURE_TARGET(Name, target, query)                                                  \
    {                                                                                              \
        Values cached;                                                                             \
        for (unsigned unit = 0; unit < units(); ++unit)                                            \
            cached.push_back(c.textureBindingAtUnit(unit, GlStateCache::TextureTarget::Name));     \
        check(#Name " binding per unit", cached, perUnit(false, [] { return glInteger(query); })); \
    }
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_TEXTURE_TARGET

    {
        // Passes true to perUnit because the texture coordinate array belongs to the
        // client-selected unit; with false each entry would repeat the state of one unit.
        Values cached;
        for (unsigned unit = 0; unit < units(); ++unit)
            cached.push_back(c.isUnitFlagSet(unit, GlStateCache::UnitFlag::TexCoordArray));
        check("TexCoordArray per unit", cached,
              perUnit(true, [] { return glFlag(GL_TEXTURE_COORD_ARRAY); }));
    }
    // The cache holds a plain index and GL an enum, so GL_TEXTURE3 becomes 3. This still sees the
    // selection from before the per-unit checks because perUnit puts it back.
    check("ActiveTexture", {double(c.activeTexture)}, {glInteger(GL_ACTIVE_TEXTURE) - GL_TEXTURE0});
    check("ClientActiveTexture", {double(c.clientActiveTexture)},
          {glInteger(GL_CLIENT_ACTIVE_TEXTURE) - GL_TEXTURE0});

    {
        GLint box[4] = {};
        glGetIntegerv(GL_VIEWPORT, box);
        check("Viewport",
              {double(c.viewport.x), double(c.viewport.y), double(c.viewport.width),
               double(c.viewport.height)},
              Values(box, box + 4));
        if (withScissor) {
            glGetIntegerv(GL_SCISSOR_BOX, box);
            const GlStateCache::Box s = c.currentScissor();
            check("Scissor", {double(s.x), double(s.y), double(s.width), double(s.height)},
                  Values(box, box + 4));
        }
    }

    check("BlendFunc", {double(c.blendSrc), double(c.blendDst)},
          {glInteger(GL_BLEND_SRC), glInteger(GL_BLEND_DST)});
    check("BlendColor", floats(c.blendColor), glFloats(GL_BLEND_COLOR, 4));
    // The reference value is read as a float, since an integer query would not give its fraction
    // back.
    check("AlphaFunc", {double(c.alphaFunc), double(c.alphaRef)},
          {glInteger(GL_ALPHA_TEST_FUNC), glFloats(GL_ALPHA_TEST_REF, 1)[0]});

    {
        // The order of both arrays fixes the index 2 * colour + face into materialColors: front
        // ambient is 0, back ambient 1, front diffuse 2, and so on to back emission at 7.
        // Reordering either one would compare unrelated colours.
        const GLenum parameters[] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION};
        const GLenum faces[] = {GL_FRONT, GL_BACK};
        for (unsigned colour = 0; colour < 4; ++colour) {
            for (unsigned face = 0; face < 2; ++face) {
                GLfloat value[4] = {};
                glGetMaterialfv(faces[face], parameters[colour], value);
                check("Material colour " + std::to_string(2 * colour + face),
                      floats(c.materialColors[2 * colour + face]), Values(value, value + 4));
            }
        }
        for (unsigned face = 0; face < 2; ++face) {
            GLint shininess = 0;
            // An integer query rounds a fractional shininess, so GL's side of this comparison is a
            // whole number.
            glGetMaterialiv(faces[face], GL_SHININESS, &shininess);
            check("Material shininess " + std::to_string(face), {double(c.materialShininess[face])},
                  {double(shininess)});
        }
    }

    check("ColorMaterial", {double(c.colorMaterialFace), double(c.colorMaterialMode)},
          {glInteger(GL_COLOR_MATERIAL_FACE), glInteger(GL_COLOR_MATERIAL_PARAMETER)});
    check("PolygonOffset", {c.polygonOffsetFactor, c.polygonOffsetUnits},
          {glFloats(GL_POLYGON_OFFSET_FACTOR, 1)[0], glFloats(GL_POLYGON_OFFSET_UNITS, 1)[0]});

    for (unsigned light = 0; light < lights(); ++light) {
        const GlStateCache::Light& l = c.lights[light];
        // GL defines its light names as consecutive, so light 2 is GL_LIGHT0 + 2.
        const GLenum gl = GL_LIGHT0 + light;
        auto lightValues = [gl](GLenum parameter, int count) {
            GLfloat value[4] = {};
            glGetLightfv(gl, parameter, value);
            return Values(value, value + count);
        };
        const std::string name = "Light " + std::to_string(light) + " ";
        check(name + "enabled", {double(l.enabled)}, {glFlag(gl)});
        // GL returns a position in eye coordinates, already transformed by the model-view matrix
        // that was current when it was set. The cached position matches only if it is held in that
        // form.
        check(name + "position", floats(l.position), lightValues(GL_POSITION, 4));
        check(name + "ambient", floats(l.ambient), lightValues(GL_AMBIENT, 4));
        check(name + "diffuse", floats(l.diffuse), lightValues(GL_DIFFUSE, 4));
        check(name + "specular", floats(l.specular), lightValues(GL_SPECULAR, 4));
        // A spot direction has three components, and the count must equal the cached array's
        // length, or the lists differ by size alone.
        check(name + "spot direction", floats(l.spotDirection), lightValues(GL_SPOT_DIRECTION, 3));
// Expanded inside the loop because it uses this light's name, l and lightValues.
#define KY_GL_LIGHT_SCALAR(Name, field, parameter)                                                 \
    check(name + #Name, {double(l.field)}, lightValues(parameter, 1));
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_LIGHT_SCALAR
    }
    check("LightModelAmbient", floats(c.lightModelAmbient), glFloats(GL_LIGHT_MODEL_AMBIENT, 4));

#define KY_GL_BUFFER_TARGET(Name, target, query)                                                   \
    check(#Name, {double(c.bufferBindingOf(GlStateCache::BufferTarget::Name))}, {glInteger(query)});
#include "gfx/state/gl_state_items.inc"
#undef KY_GL_BUFFER_TARGET
    // Where GL has separate draw and read bindings, this query returns the draw one, hence the
    // comparison with drawFramebuffer.
    check("FramebufferBinding", {double(c.drawFramebuffer)},
          {glInteger(GL_FRAMEBUFFER_BINDING_EXT)});

    {
        Values cached;
        Values gl;
        // Generic attribute arrays have no glIsEnabled capability, so each one is asked for by
        // index.
        for (unsigned index = 0; index < attribs(); ++index) {
            cached.push_back(c.isVertexAttribArrayEnabled(index));
            GLint enabled = 0;
            glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
            gl.push_back(enabled);
        }
        check("VertexAttribArrays", cached, gl);
        // Both lists are used again for the divisors; without clearing them the enabled flags
        // would be reported a second time.
        cached.clear();
        gl.clear();
        for (unsigned index = 0; index < attribs(); ++index) {
            cached.push_back(c.vertexAttribDivisors[index]);
            GLint divisor = 0;
            glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_DIVISOR_ARB, &divisor);
            gl.push_back(divisor);
        }
        check("VertexAttribDivisors", cached, gl);
    }
    return out;
}

// Compares the stored fields of both caches and covers every slot up to each capacity, including
// units and lights that the driver may not have.
std::vector<std::string> differencesBetween(const GlStateCache& a, const GlStateCache& b) {
    std::vector<std::string> out;
    auto check = [&out](const std::string& item, const Values& x, const Values& y) {
        compare(out, item, x, y, "first", "second");
    };
    auto boxValues = [](const GlStateCache::Box& box) {
        return Values{double(box.x), double(box.y), double(box.width), double(box.height)};
    };
// The label is the field as written in the source, so a difference inside a loop reads
// "unitFlags[unit]: first (1) second (3)" and does not say which unit it was.
#define KY_FIELD(field) check(#field, {double(a.field)}, {double(b.field)})
#define KY_ARRAY(field) check(#field, floats(a.field), floats(b.field))
    KY_ARRAY(color);
    KY_ARRAY(clearColor);
    // One word holds several flags, so a single differing bit shows up as a different number: with
    // the other bits clear, 15 against 7 means that only alpha writing differs.
    KY_FIELD(writeMasks);
    KY_FIELD(depthFunc);
    KY_FIELD(matrixMode);
    KY_FIELD(capabilities);
    for (unsigned unit = 0; unit < GlStateCache::textureUnitCapacity; ++unit) {
        KY_FIELD(unitFlags[unit]);
        for (unsigned target = 0; target < GlStateCache::textureTargetCount; ++target)
            KY_FIELD(textureBindings[target][unit]);
    }
    KY_FIELD(activeTexture);
    check("viewport", boxValues(a.viewport), boxValues(b.viewport));
    KY_FIELD(drawBuffer);
    KY_FIELD(scissorCount);
    // Only entries that a has in use are compared, and the capacity bounds the loop should the
    // count be larger. With one entry in a and two in b, entry 0 is compared and the extra one
    // shows through scissorCount above.
    for (unsigned i = 0; i < std::min(a.scissorCount, GlStateCache::scissorStackCapacity); ++i)
        check("scissorStack[" + std::to_string(i) + "]", boxValues(a.scissorStack[i]),
              boxValues(b.scissorStack[i]));
    KY_FIELD(blendSrc);
    KY_FIELD(blendDst);
    KY_FIELD(blendEquation);
    KY_ARRAY(blendColor);
    KY_FIELD(alphaFunc);
    KY_FIELD(alphaRef);
    // Four colours for two faces, in the 2 * colour + face order used by differencesFromGl.
    for (unsigned i = 0; i < 8; ++i)
        KY_ARRAY(materialColors[i]);
    KY_FIELD(materialShininess[0]);
    KY_FIELD(materialShininess[1]);
    KY_FIELD(colorMaterialFace);
    KY_FIELD(colorMaterialMode);
    KY_FIELD(polygonOffsetFactor);
    KY_FIELD(polygonOffsetUnits);
    KY_FIELD(lineWidth);
    KY_FIELD(pointSize);
    KY_FIELD(shadeModel);
    KY_FIELD(unpackAlignment);
    KY_FIELD(frontFace);
    for (unsigned i = 0; i < GlStateCache::lightCapacity; ++i) {
        KY_FIELD(lights[i].enabled);
        KY_ARRAY(lights[i].position);
        KY_ARRAY(lights[i].ambient);
        KY_ARRAY(lights[i].diffuse);
        KY_ARRAY(lights[i].specular);
        KY_ARRAY(lights[i].spotDirection);
        KY_FIELD(lights[i].spotExponent);
        KY_FIELD(lights[i].spotCutoff);
        KY_FIELD(lights[i].constantAttenuation);
        KY_FIELD(lights[i].linearAttenuation);
        KY_FIELD(lights[i].quadraticAttenuation);
    }
    KY_ARRAY(lightModelAmbient);
    KY_FIELD(lightModelColorControl);
    KY_FIELD(lightModelLocalViewer);
    KY_FIELD(lightModelTwoSide);
    for (unsigned i = 0; i < GlStateCache::bufferTargetCount; ++i)
        KY_FIELD(bufferBindings[i]);
    // Both frame buffer bindings are compared here, while differencesFromGl asks GL for the draw
    // binding alone.
    KY_FIELD(drawFramebuffer);
    KY_FIELD(readFramebuffer);
    KY_FIELD(program);
    KY_FIELD(clientArrays);
    KY_FIELD(vertexAttribArrays);
    KY_FIELD(clientActiveTexture);
    for (unsigned i = 0; i < GlStateCache::vertexAttribCapacity; ++i)
        KY_FIELD(vertexAttribDivisors[i]);
#undef KY_FIELD
#undef KY_ARRAY
    return out;
}

// Builds a cache separate from the shared glStateCache, so a test can pass both to
// differencesBetween. It needs a current context, since readAll takes its values from GL.
GlStateCache freshlyReadCache() {
    GlStateCache cache;
    cache.readAll();
    return cache;
}

} // namespace KyTest
