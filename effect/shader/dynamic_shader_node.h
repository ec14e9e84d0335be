#pragma once
// The base of the program nodes: a program source whose dynamic properties are a list of uniform
// properties, stored in its record after its static properties, and applied to its program when a
// consumer binds it. Sampler and matrix uniforms take their textures and matrices from the
// node's texture and matrix inputs. Main thread only.

#include "effect/core/graph/node_impl.h"
#include "effect/core/streams/shader_sources.h"
#include "effect/shader/uniform_property.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace Kyed::Effect {

class DynamicShaderNode : public ShaderProgramSource {
public:
    // The static properties, the number of uniform properties (u32), then each one's record.
    void writeProps(DemoWriter& writer) override;
    // The same, reading into a fresh list; the count is never reserved beyond a fixed bound.
    void readProps(DemoReader& reader, std::uint16_t version) override;

    // Makes the program current and applies every uniform property in list order, texture units
    // counted from firstUnit; the next free unit goes to nextUnit. Without a program (or a GL
    // program object) nothing changes and the result is empty.
    std::shared_ptr<Ky::Program> bind(std::uint32_t firstUnit, std::uint32_t* nextUnit) override;

    // The input of textures for sampler uniforms and the input of matrices for matrix uniforms.
    virtual Input* textureInput() = 0;
    virtual Input* matrixInput() = 0;

    // Appends a uniform property (an editor's or a test's).
    void addUniform(UniformProperty uniform) { uniforms_.push_back(std::move(uniform)); }
    const std::vector<UniformProperty>& uniforms() const { return uniforms_; }
    // Makes the program, as binding it would, and warns of each uniform property it does not
    // have (once each, as binding does), wherever the node is drawn.
    void checkUniforms();

protected:
    // Every static property, each followed by the stream check.
    virtual void readStaticProps(DemoReader& reader, std::uint16_t version);
    // The files a warning of a uniform the program lacks names: empty for the program's own
    // files (Ky::Program::sourceNames).
    virtual std::string_view filesLackingUniforms() const { return {}; }

    std::uint32_t uniformCount() const { return static_cast<std::uint32_t>(uniforms_.size()); }
    DynamicProperty* uniformProperty(std::uint32_t i) const { return uniforms_[i].property(); }

private:
    std::vector<UniformProperty> uniforms_;
};

// A program node over its lists of inputs and static properties; its dynamic properties are the
// uniform properties. input and staticProp throw std::out_of_range("index out of range") past
// their counts.
template <class Inputs, class StaticProps>
class DynamicShaderNodeImpl
    : public NodeImpl<DynamicShaderNode, Inputs, StaticProps, Detail::EmptyTypes<void>> {
    using Base = NodeImpl<DynamicShaderNode, Inputs, StaticProps, Detail::EmptyTypes<void>>;

public:
    std::uint32_t dynamicPropCount() const override { return this->uniformCount(); }
    DynamicProperty* dynamicProp(std::uint32_t i) override { return this->uniformProperty(i); }

    Input* input(std::uint32_t i) override {
        checkIndex(i, this->inputCount());
        return Base::input(i);
    }
    StaticProperty* staticProp(std::uint32_t i) override {
        checkIndex(i, this->staticPropCount());
        return Base::staticProp(i);
    }

private:
    static void checkIndex(std::uint32_t i, std::uint32_t count) {
        if (i >= count)
            throw std::out_of_range("index out of range");
    }
};

} // namespace Kyed::Effect
