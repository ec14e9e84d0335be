#pragma once
// What the free and the bounded vector kinds share: N components with their saved copies.

#include "effect/core/properties/vector_property_interface.h"

#include <array>
#include <cstdint>

namespace Kyed::Effect::Detail {

template <std::uint32_t N> class VectorPropCore : public VectorPropInterface {
    static_assert(N >= 2 && N <= 4, "vectors have two to four components");

public:
    using Vector = std::array<float, N>;

    void save() override { saved_ = components_; }
    void restore() override { components_ = saved_; }
    // Floating comparison of every component: a NaN is never unchanged.
    bool unchangedSinceSave() const override {
        for (std::uint32_t i = 0; i < N; ++i) {
            if (!(components_[i] == saved_[i])) {
                return false;
            }
        }
        return true;
    }

    std::uint32_t componentCount() const override { return N; }
    float component(std::uint32_t i) const override { return components_[i]; }

    const Vector& value() const { return components_; }

protected:
    Vector components_{};

private:
    Vector saved_{};
};

} // namespace Kyed::Effect::Detail
