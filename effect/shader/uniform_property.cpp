/*
 * Turns a GL uniform type into an animatable property, stores it in a demo record, and sends its
 * value to a shader program. The type and the property are chosen together in create, and both the
 * casts and the GL calls in apply rely on that pairing. Number and vector uniforms get the
 * property's value itself, while matrix and sampler uniforms hold an int that picks a source from
 * an input at apply time. Samplers pass a running texture unit from one apply call to the next, so
 * the caller must feed each returned unit into the following call.
 */
#include "effect/shader/uniform_property.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "base/log.h"
#include "base/text.h"
#include "effect/core/graph/input.h"
#include "effect/core/graph/record_limits.h"
#include "effect/core/math/matrix4.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/dynamic_name.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/properties/vector_property.h"
#include "effect/core/streams/matrix_source.h"
#include "effect/core/streams/texture_source.h"
#include "effect/core/util/scoped_gl_state.h"
#include "effect/shader/chosen_source.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_context.h"
#include "gfx/objects/texture.h"
#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_cache.h"

#include <stdexcept>
#include <string>

namespace Kyed::Effect {

namespace {

class BoolProp : public DynamicName<BoolPropBase> {};

// A property of class P named name, at its initial value (zero).
template <class P> std::shared_ptr<DynamicProperty> named(const char* name) {
    auto property = std::make_shared<P>();
    property->setName(name);
    return property;
}

// The six sampler constants are consecutive in GL, so a range test covers them.
bool isSamplerType(std::uint32_t type) {
    return type >= GL_SAMPLER_1D && type <= GL_SAMPLER_2D_SHADOW;
}

// The identity with the chosen matrix source's transform multiplied in.
Matrix4 chosenMatrix(Input* matrices, std::int32_t index) {
    Matrix4 matrix = identityMatrix4;
    // Without a chosen source the identity stays, so the uniform still gets a defined matrix.
    if (MatrixSource* source = chosenSource<MatrixSource>(matrices, index))
        source->transform(matrix.data());
    return matrix;
}

// Points the sampler at the unit of the chosen texture; see UniformProperty::apply.
std::uint32_t applySampler(GLint location, std::uint32_t nextUnit, Input* textures,
                           std::int32_t index) {
    // Each early return of nextUnit unchanged means that no unit was used up.
    TextureSource* source = chosenSource<TextureSource>(textures, index);
    if (source == nullptr)
        return nextUnit;
    const std::shared_ptr<Ky::Texture> texture = source->texture();
    // Id 0 is GL's name for no texture, so it takes no unit.
    if (!texture || texture->id() == 0)
        return nextUnit;
    // Two samplers on one texture share a unit: with nextUnit 2 and the texture already on unit 0,
    // the uniform gets 0 and 2 is returned. This comes before the limit test, so sharing still
    // works when every unit is taken.
    const int held = glStateCache.findTextureHandleUnit(texture, static_cast<int>(nextUnit));
    if (held >= 0) {
        glUniform1i(location, held);
        return nextUnit;
    }
    // With 8 units the last usable one is 7; at nextUnit 8 the sampler is left as it was.
    if (nextUnit >= Ky::glLimits().textureUnitCount)
        return nextUnit;
    glUniform1i(location, static_cast<GLint>(nextUnit));
    // Binding through the state cache lets the search above find this texture for a later sampler.
    glStateCache.bindTextureHandleAtUnit(nextUnit, texture);
    return nextUnit + 1;
}

} // namespace

UniformProperty::UniformProperty(std::uint32_t type, const char* name) {
    create(type, name);
}

void UniformProperty::create(std::uint32_t type, const char* name) {
    std::shared_ptr<DynamicProperty> made;
    switch (type) {
    case GL_FLOAT:
        made = named<FloatProp>(name);
        break;
    case GL_FLOAT_VEC2:
        made = named<VectorProp<2>>(name);
        break;
    case GL_FLOAT_VEC3:
        made = named<VectorProp<3>>(name);
        break;
    case GL_FLOAT_VEC4:
        made = named<VectorProp<4>>(name);
        break;
    case GL_BOOL:
        made = named<BoolProp>(name);
        break;
    case GL_INT:
    case GL_FLOAT_MAT3:
    case GL_FLOAT_MAT4:
        made = named<IntProp>(name);
        break;
    default:
        if (!isSamplerType(type))
            throw std::runtime_error("unsupported uniform type");
        made = named<IntProp>(name);
    }
    // Stored only once the property exists, so a throw above leaves the previous type and property
    // in place.
    type_ = type;
    property_ = std::move(made);
}

// Needs a property, so create or read must have run first.
void UniformProperty::write(DemoWriter& writer) const {
    writer.write(type_);
    writer.writeString(property_->name());
    property_->write(writer);
}

void UniformProperty::read(DemoReader& reader) {
    std::uint32_t type = 0;
    std::string name;
    reader.read(type);
    reader.readString(name);
    // Type and name are checked before create acts on them.
    reader.check();
    create(type, name.c_str());
    property_->read(reader);
}

// The flag belongs to this object rather than to a program, so after one warning a lack in any
// other program is silent too.
bool UniformProperty::foundIn(Ky::Program& program, std::string_view lackingFiles) const {
    if (program.uniformLocation(property_->name(), true) >= 0)
        return true;
    if (!missingSaid_) {
        // Once per uniform: a shader saved without it (renamed, removed, or unused and so dropped
        // by the compiler) leaves the value the project sets with nowhere to go.
        missingSaid_ = true;
        const std::string sources =
            lackingFiles.empty() ? program.sourceNames() : std::string(lackingFiles);
        Kyed::logWarning((sources.empty() ? std::string() : sources + ": ") +
                         "no active uniform \"" + printableName(property_->name()) +
                         "\", which the project sets");
    }
    return false;
}

std::uint32_t UniformProperty::apply(Ky::Program& program, std::uint32_t nextUnit, Input* textures,
                                     Input* matrices, std::string_view lackingFiles) const {
    if (!foundIn(program, lackingFiles))
        return nextUnit;
    const GLint location = program.uniformLocation(property_->name(), true);
    // The glUniform calls write to the current program, so this must stay in scope until the
    // return, including the sampler branch.
    const Util::ScopedProgram current(program.id());
    const DynamicProperty& property = *property_;
    // The casts have no run-time check; they hold because create made the property for this very
    // type.
    switch (type_) {
    case GL_INT:
        glUniform1i(location, static_cast<const IntProp&>(property).value());
        break;
    case GL_FLOAT:
        glUniform1f(location, static_cast<const FloatProp&>(property).value());
        break;
    case GL_FLOAT_VEC2:
        glUniform2fv(location, 1, static_cast<const VectorProp<2>&>(property).value().data());
        break;
    case GL_FLOAT_VEC3:
        glUniform3fv(location, 1, static_cast<const VectorProp<3>&>(property).value().data());
        break;
    case GL_FLOAT_VEC4:
        glUniform4fv(location, 1, static_cast<const VectorProp<4>&>(property).value().data());
        break;
    case GL_BOOL:
        glUniform1i(location, static_cast<const BoolProp&>(property).value());
        break;
    case GL_FLOAT_MAT4: {
        const Matrix4 matrix =
            chosenMatrix(matrices, static_cast<const IntProp&>(property).value());
        glUniformMatrix4fv(location, 1, GL_FALSE, matrix.data());
        break;
    }
    case GL_FLOAT_MAT3: {
        const Matrix4 m = chosenMatrix(matrices, static_cast<const IntProp&>(property).value());
        // Matrices are stored by columns, so skipping elements 3, 7 and 11 drops the bottom row,
        // and stopping at 10 drops the fourth column with the translation.
        const float upperLeft[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
        glUniformMatrix3fv(location, 1, GL_FALSE, upperLeft);
        break;
    }
    // Only sampler types get here, as create refuses every other type without a case above. This
    // is the one branch that can advance the unit.
    default:
        return applySampler(location, nextUnit, textures,
                            static_cast<const IntProp&>(property).value());
    }
    return nextUnit;
}

void writeUniforms(DemoWriter& writer, const std::vector<UniformProperty>& uniforms) {
    writer.write(static_cast<std::uint32_t>(uniforms.size()));
    for (const UniformProperty& uniform : uniforms)
        uniform.write(writer);
}

void readUniforms(DemoReader& reader, std::vector<UniformProperty>& uniforms) {
    std::uint32_t count = 0;
    reader.read(count);
    reader.check();
    // The old list is dropped only after the count is checked. If create throws on a later record,
    // the ones already read remain in the list.
    uniforms.clear();
    reserveForRecord(uniforms, count);
    for (std::uint32_t i = 0; i < count; ++i) {
        UniformProperty uniform;
        uniform.read(reader);
        reader.check();
        uniforms.push_back(std::move(uniform));
    }
}

} // namespace Kyed::Effect
