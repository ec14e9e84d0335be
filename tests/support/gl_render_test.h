#pragma once
// The fixture of GL tests that draw into frame buffers of their own (see texture_target.h).

#include "tests/support/gl_state_test_support.h"

namespace KyTest {

// A GL state test that draws: it requires frame buffer objects and starts with the model-view
// matrix selected and loaded with the identity, a white current colour, no program and no GL error
// pending; it ends expecting that the test left no GL error, then puts the state found at its
// start back.
class GlRenderTest : public GlStateTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace KyTest
