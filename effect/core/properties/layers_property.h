#pragma once
// The layers property: a bit mask that selects layers of a model scene (bit i = layer i).
// Record: u32 mask.

#include "effect/core/properties/static_property.h"

#include <cstdint>

namespace Kyed::Effect {

class LayersProp : public StaticProperty {
public:
    void write(DemoWriter& writer) const override;
    void read(DemoReader& reader) override;

    virtual void setName(const char* name) = 0;

    void init(const char* name, std::uint32_t mask) {
        setName(name);
        mask_ = mask;
    }
    std::uint32_t mask() const { return mask_; }
    void setMask(std::uint32_t mask) { mask_ = mask; }
    // Flips bit (i mod 32).
    void toggleLayer(std::uint32_t i) { mask_ ^= bit(i); }
    // Bit (i mod 32).
    bool hasLayer(std::uint32_t i) const { return (mask_ & bit(i)) != 0; }

private:
    static std::uint32_t bit(std::uint32_t i) { return std::uint32_t{1} << (i % 32); }

    std::uint32_t mask_ = 0;
};

template <class U> class LayersPropImpl : public LayersProp {
public:
    const char* name() const override { return name_; }
    void setName(const char* name) override { name_ = name; }

private:
    inline static const char* name_ = nullptr;
};

} // namespace Kyed::Effect
