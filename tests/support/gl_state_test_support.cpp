/*
 * Brackets each test with a copy of the global state cache, taken after reading GL and applied
 * again at the end. The remaining helpers snapshot or override the context's features, own texture
 * names for a scope and turn recorded calls into text.
 */
#include "tests/support/gl_state_test_support.h"

#include "gfx/binding/gl_api.h"

#include <algorithm>

namespace KyTest {

void GlStateTest::SetUp() {
    GlTest::SetUp();
    // Returning here leaves started_ false, so TearDown does not apply a snapshot that was never
    // taken.
    if (IsSkipped() || HasFatalFailure())
        return;
    glStateCache.readAll();
    initial_ = glStateCache;
    started_ = true;
}

void GlStateTest::TearDown() {
    if (started_) {
        glStateCache = initial_;
        glStateCache.applyAll();
    }
    GlTest::TearDown();
}

Ky::GlFeatures currentGlFeatures() {
    Ky::GlFeatures features;
    features.version = glVersion();
    features.glslVersion = glslVersion();
    std::copy(glExtensionTable(), glExtensionTable() + glExtensionCount,
              features.extensions.begin());
    features.driverQuirk = glDriverQuirk();
    return features;
}

DirectStateAccess::DirectStateAccess(bool available) : override_(currentGlFeatures()) {
    override_.features().extensions[Ky::GlExtension::ExtDirectStateAccess] = available;
}

GlTextureNames::GlTextureNames(int count) : names_(std::size_t(count)) {
    glGenTextures(count, names_.data());
}

GlTextureNames::~GlTextureNames() {
    // GL may hand out a deleted name again, so a name still in the cache could pass for a new
    // texture.
    for (std::uint32_t name : names_)
        glStateCache.forgetTexture(name);
    glDeleteTextures(GLsizei(names_.size()), names_.data());
}

std::vector<std::string> callTexts(const GlCallCounter& counter) {
    std::vector<std::string> texts;
    for (const GlCall& call : counter.calls())
        texts.push_back(toString(call));
    return texts;
}

std::string callText(const std::string& name, std::vector<double> args) {
    return toString(GlCall{name, std::move(args)});
}

} // namespace KyTest
