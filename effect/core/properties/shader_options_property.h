#pragma once
// The shader-options property: the options of the generated scene shaders. Record: u8 1 (the
// record's version), i32 lighting model, u32 flags; the light-map mask and the bone count are not
// stored.

#include "effect/core/properties/static_property.h"
#include "effect/core/scene/shader_bank_types.h"

namespace Kyed::Effect {

class ShaderOptionsProp : public StaticProperty {
public:
    // The version this property writes.
    static constexpr std::uint8_t recordVersion = 1;

    void write(DemoWriter& writer) const override;
    // Replaces model and flags; a version-0 record also sets the scale-normals bit. Any version
    // other than 0 reads like 1.
    void read(DemoReader& reader) override;

    virtual void setName(const char* name) = 0;

    // Stores all four fields of options.
    void init(const char* name, const ShaderBank::Options& options) {
        setName(name);
        options_ = options;
    }
    const ShaderBank::Options& options() const { return options_; }
    void setOptions(const ShaderBank::Options& options) { options_ = options; }

private:
    ShaderBank::Options options_;
};

template <class U> class ShaderOptionsPropImpl : public ShaderOptionsProp {
public:
    const char* name() const override { return name_; }
    void setName(const char* name) override { name_ = name; }

private:
    inline static const char* name_ = nullptr;
};

} // namespace Kyed::Effect
