/*
 * Checks how setAttribute turns a numeric attribute code into a call of one provider operation,
 * and how the number of locations that operation returns moves maxLocation. A recording subclass
 * overrides the operations, notes each call as text and answers with fixed counts. The dispatch
 * test takes a new provider for each code, while the maxLocation test sends one provider through a
 * sequence, so its later expectations depend on the earlier calls.
 */
#include "effect/shader/attrib_provider.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace attrib_provider_test {

namespace {

using Kyed::Effect::ShaderBank::AttribProvider;
using Kyed::Effect::ShaderBank::MaxAttribProvider;

// Records the operations the dispatch reaches; the vertex takes one location, the per-vertex
// matrix four, everything else none.
class RecordingProvider : public MaxAttribProvider {
public:
    std::vector<std::string> calls;

    // The code arrives before the location but is recorded after it, so code 28 at location 5
    // reads "unknown 5 28".
    std::uint32_t unknownAttribute(std::uint32_t code, std::uint32_t location) override {
        return record("unknown", location, code);
    }
    std::uint32_t vertex(std::uint32_t location) override {
        record("vertex", location);
        // Replaces the 0 from record, so the vertex counts as one location taken.
        return 1;
    }
    std::uint32_t normal(std::uint32_t location) override { return record("normal", location); }
    std::uint32_t tangent(std::uint32_t location) override { return record("tangent", location); }
    std::uint32_t texCoord(std::uint32_t location) override { return record("texCoord", location); }
    std::uint32_t normalCoord(std::uint32_t location) override {
        return record("normalCoord", location);
    }
    std::uint32_t allLightCoord(std::uint32_t location) override {
        return record("allLightCoord", location);
    }
    // Four locations match a matrix attribute, which fills one per column: starting at 5 it covers
    // 5 to 8.
    std::uint32_t perVertexMatrix(std::uint32_t location) override {
        record("perVertexMatrix", location);
        return 4;
    }
    std::uint32_t auxMapCoord(std::uint32_t location, std::uint32_t index) override {
        return record("auxMapCoord", location, index);
    }
    std::uint32_t lightMapCoord(std::uint32_t location, std::uint32_t light) override {
        return record("lightMapCoord", location, light);
    }

private:
    // Returns 0, meaning no location taken, so an override that supplies nothing can return the
    // result directly.
    std::uint32_t record(const char* operation, std::uint32_t location) {
        calls.push_back(std::string(operation) + " " + std::to_string(location));
        return 0;
    }
    std::uint32_t record(const char* operation, std::uint32_t location, std::uint32_t index) {
        calls.push_back(std::string(operation) + " " + std::to_string(location) + " " +
                        std::to_string(index));
        return 0;
    }
};

TEST(AttribProvider, DispatchesCodesToTheirOperations) {
    struct Case {
        std::uint32_t code;
        const char* call;
    };
    // Codes 12 to 19 carry an auxiliary map index, code minus 12, so 19 gives 7. Codes 20 to 27
    // carry a light index, code minus 20. From 28 on the code itself is passed to
    // unknownAttribute.
    const Case cases[] = {
        {0, "vertex 5"},           {1, "normal 5"},           {2, "texCoord 5"},
        {3, "normalCoord 5"},      {4, "tangent 5"},          {10, "allLightCoord 5"},
        {11, "perVertexMatrix 5"}, {12, "auxMapCoord 5 0"},   {19, "auxMapCoord 5 7"},
        {20, "lightMapCoord 5 0"}, {27, "lightMapCoord 5 7"}, {28, "unknown 5 28"},
        {29, "unknown 5 29"},
    };
    for (const Case& c : cases) {
        RecordingProvider provider;
        provider.setAttribute(c.code, 5);
        // Comparing the whole list also fails when a code reaches two operations or none.
        EXPECT_EQ(provider.calls, std::vector<std::string>{c.call}) << "code " << c.code;
    }
}

TEST(AttribProvider, BaseSuppliesNothing) {
    AttribProvider provider;
    // Runs beyond the last known code, 27, so unknown codes must yield 0 as well.
    for (std::uint32_t code = 0; code < 40; ++code)
        EXPECT_EQ(provider.setAttribute(code, 2), 0u) << "code " << code;
    // The base has to get through this call with a null program. There is no expectation to check
    // beyond its return.
    provider.bindAttributes(nullptr);
}

TEST(MaxAttribProvider, RemembersTheLastLocationSetUp) {
    RecordingProvider provider;
    // Location 0 is valid, so -1 stands for no attribute set up yet.
    EXPECT_EQ(provider.maxLocation, -1);
    EXPECT_EQ(provider.setAttribute(0, 3), 1u);
    EXPECT_EQ(provider.maxLocation, 3);
    EXPECT_EQ(provider.setAttribute(11, 5), 4u);
    // The last location covered is start plus count minus one: 5 + 4 - 1 = 8.
    EXPECT_EQ(provider.maxLocation, 8);
    EXPECT_EQ(provider.setAttribute(0, 1), 1u);
    EXPECT_EQ(provider.maxLocation, 8) << "a lower location does not lower it";
    EXPECT_EQ(provider.setAttribute(1, 12), 0u);
    EXPECT_EQ(provider.maxLocation, 8) << "an attribute not supplied does not count";
}

} // namespace

} // namespace attrib_provider_test
