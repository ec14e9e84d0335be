#pragma once
// Test support for the shader nodes: a GL fixture whose process-wide file system is a set of files
// in memory (empty shader caches at the start of each test), and stage sources that compile or
// fail.

#include "base/global_file_system.h"
#include "gfx/shaders/shader_caches.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/memory_file_system.h"

#include <memory>

namespace KyTest {

constexpr const char* passVertexText = R"(#version 120
void main() { gl_Position = gl_Vertex; }
)";

// A fragment stage of a uniform colour, with an insertion point "colour" after it.
constexpr const char* colourFragmentText = R"(#version 120
uniform vec4 colour;
void main() {
    gl_FragColor = colour;
#insert "colour"
}
)";

constexpr const char* brokenStageText = "#version 120\nvoid main() { this does not compile }\n";

class ShaderNodeTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        clearShaderCaches();
        files->write("/p/pass-v.glsl", passVertexText);
        files->write("/p/colour-f.glsl", colourFragmentText);
        files->write("/p/broken.glsl", brokenStageText);
        files->write("/p/red.glsl",
                     "#insert \"colour\"\n    gl_FragColor = vec4(1, 0, 0, 1);\n#endpatch\n");
        Kyen::setGlobalFileSystem(files);
    }
    void TearDown() override {
        Kyen::setGlobalFileSystem(nullptr);
        clearShaderCaches();
    }

    std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>();
};

} // namespace KyTest
