#pragma once
// A uniform property: one uniform of a node's program, named and typed as GL reports it, with the
// animatable property that holds its value. Float, vector, bool and int uniforms take the
// property's value; matrix and sampler uniforms take an int that chooses a sink of the node's
// matrix or texture input. The node stores its list of them in its record, and applies each one
// to its program at bind time. Main thread only.

#include "effect/core/properties/static_property.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Ky {
class Program;
} // namespace Ky

namespace Kyed {
class DemoReader;
class DemoWriter;
} // namespace Kyed

namespace Kyed::Effect {

class Input;

class UniformProperty {
public:
    // A record to read into: no property yet.
    UniformProperty() = default;
    // create (type, name); throws as it does.
    UniformProperty(std::uint32_t type, const char* name);

    // Makes the property that the GL type calls for, named name, and stores the type. Throws
    // std::runtime_error("unsupported uniform type") for any type but GL_FLOAT, GL_FLOAT_VEC2 to
    // GL_FLOAT_VEC4, GL_BOOL, GL_INT, GL_FLOAT_MAT3, GL_FLOAT_MAT4 and the six sampler types
    // GL_SAMPLER_1D to GL_SAMPLER_2D_SHADOW.
    void create(std::uint32_t type, const char* name);

    // Record: u32 type, string name, the property's own record.
    void write(DemoWriter& writer) const;
    // Reads type and name (checking the stream), creates the property and reads its record.
    void read(DemoReader& reader);

    // Sets the uniform on program, which is made current meanwhile (the current program is put
    // back). A sampler takes the unit that already holds its texture below nextUnit, else
    // nextUnit while it is below the context's unit count; returns the next free unit. A uniform
    // that the program does not have sets nothing and is warned of once (Kyed::logWarning), after
    // the files named by lackingFiles, or when it is empty the program's own (sourceNames).
    // textures and matrices may be null.
    std::uint32_t apply(Ky::Program& program, std::uint32_t nextUnit, Input* textures,
                        Input* matrices, std::string_view lackingFiles = {}) const;
    // Whether program has the uniform as an active one; when not, warns of it once, as apply does.
    bool foundIn(Ky::Program& program, std::string_view lackingFiles = {}) const;

    std::uint32_t type() const { return type_; }
    // Null before create or read.
    DynamicProperty* property() const { return property_.get(); }

private:
    std::uint32_t type_ = 0;
    std::shared_ptr<DynamicProperty> property_;
    mutable bool missingSaid_ = false;
};

// A node's list of uniform properties in its record: the count (u32), then each record.
void writeUniforms(DemoWriter& writer, const std::vector<UniformProperty>& uniforms);
// Replaces uniforms by the list read, checking the stream after the count and after each record;
// room is never reserved for more records than a bounded number ahead of those that arrive.
void readUniforms(DemoReader& reader, std::vector<UniformProperty>& uniforms);

} // namespace Kyed::Effect
