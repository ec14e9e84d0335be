#include "effect/shader/default_uniform_provider.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace default_uniform_provider_test {

namespace {

using Kyed::Effect::ShaderBank::DefaultUniformProvider;

// A material provider that supplies only the front values; the forwarding operations must reach
// them (no GL call is made, since every operation reached is overridden here).
class FrontMaterialProvider : public DefaultUniformProvider {
public:
    std::vector<std::string> calls;

    void frontColor(std::uint32_t location) override { record("frontColor", location); }
    void frontSpecular(std::uint32_t location) override { record("frontSpecular", location); }
    void frontShininess(std::uint32_t location) override { record("frontShininess", location); }

private:
    void record(const char* operation, std::uint32_t location) {
        calls.push_back(std::string(operation) + " " + std::to_string(location));
    }
};

TEST(DefaultUniformProvider, BackValuesAndTintsForwardToTheOverriddenFrontValues) {
    struct Case {
        std::uint32_t code;
        const char* call;
    };
    const Case cases[] = {
        {1, "frontColor 4"},  {3, "frontSpecular 4"}, {5, "frontShininess 4"},
        {20, "frontColor 4"}, {24, "frontColor 4"},
    };
    for (const Case& c : cases) {
        FrontMaterialProvider provider;
        provider.setUniform(c.code, 4);
        EXPECT_EQ(provider.calls, std::vector<std::string>{c.call}) << "code " << c.code;
    }
}

} // namespace

} // namespace default_uniform_provider_test
