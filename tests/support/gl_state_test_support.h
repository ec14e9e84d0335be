#pragma once
// Fixtures and helpers shared by the tests of the GL state cache, the default state and the savers.

#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_fixture.h"

#include "gfx/binding/gl_context.h"
#include "gfx/binding/gl_features.h"
#include "gfx/state/gl_state_cache.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KyTest {

// A GL test that starts with the cache read from GL and, when it ends, puts the state found at
// its start back into GL and the cache (so tests that run in one process do not see each other's
// state). Tests that bind objects they delete again must leave no binding of them in the cache.
class GlStateTest : public GlTest {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    GlStateCache initial_;
    bool started_ = false;
};

// The features of the current context, with GL_EXT_direct_state_access present or not, for as
// long as the object lives.
class DirectStateAccess {
public:
    explicit DirectStateAccess(bool available);

private:
    Ky::GlFeatureOverride override_;
};

// The features of the current context as a snapshot.
Ky::GlFeatures currentGlFeatures();

// Texture names from glGenTextures, deleted again when the scope ends after the cache has
// forgotten them (as the texture objects of the graphics layer do).
class GlTextureNames {
public:
    explicit GlTextureNames(int count);
    ~GlTextureNames();
    GlTextureNames(const GlTextureNames&) = delete;
    GlTextureNames& operator=(const GlTextureNames&) = delete;
    std::uint32_t operator[](std::size_t i) const { return names_[i]; }

private:
    std::vector<std::uint32_t> names_;
};

// A stand-in for the texture and buffer objects of the graphics layer: the handle forms of the
// cache and the savers use only target() and id().
struct FakeGlObject {
    std::uint32_t target_;
    std::uint32_t id_;
    std::uint32_t target() const { return target_; }
    std::uint32_t id() const { return id_; }
};

// The recorded calls as "name(arg, ...)" texts, for readable expectations, and one such text.
std::vector<std::string> callTexts(const GlCallCounter& counter);
std::string callText(const std::string& name, std::vector<double> args = {});

// Sets one of the process-wide limits (a member of Ky::GlLimits) for the scope and puts the old
// limits back.
class LimitOverride {
public:
    LimitOverride(unsigned Ky::GlLimits::*limit, unsigned value) : limits_(Ky::glLimits()) {
        limits_.*limit = value;
        Ky::exchangeGlLimits(limits_);
    }
    ~LimitOverride() { Ky::exchangeGlLimits(limits_); }
    LimitOverride(const LimitOverride&) = delete;
    LimitOverride& operator=(const LimitOverride&) = delete;

private:
    // While the override lives: the limits it replaced.
    Ky::GlLimits limits_;
};

} // namespace KyTest
