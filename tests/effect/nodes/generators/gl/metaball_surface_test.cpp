// The metaball field's GL side: the buffers a draw builds hold the bytes the field builds into
// memory, with or without workers; the draw feeds positions and normals to the program, draws the
// triangles and leaves GL as it found it; a surface whose buffers cannot be mapped draws nothing;
// and the buffers only grow.

#include "effect/nodes/generators/metaball_field.h"
#include "effect/nodes/generators/metaballs_pool.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/hw_buffer.h"
#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/effect/nodes/generators/metaball_mesh.h"
#include "tests/effect/shader/gl/linked_program.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/gl_state_comparison.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace metaball_surface_test {

namespace {

using Kyed::Effect::MetaBallsPool;
using Kyed::Effect::MetaBalls::Ball;
using Kyed::Effect::MetaBalls::Field;
using Kyed::Effect::MetaBalls::Surface;
using namespace MetaBallTest;

const char* const vertexStage = "#version 120\n"
                                "attribute vec3 a_position;\n"
                                "attribute vec3 a_normal;\n"
                                "varying vec3 v_normal;\n"
                                "void main() {\n"
                                "    v_normal = a_normal;\n"
                                "    gl_Position = vec4(a_position / 8.0 - 1.0, 1.0);\n"
                                "}\n";
const char* const fragmentStage =
    "#version 120\n"
    "varying vec3 v_normal;\n"
    "void main() { gl_FragColor = vec4(0.5 + 0.5 * normalize(v_normal), 1.0); }\n";

// Bank attribute codes: 0 the vertex position, 1 the normal.
std::shared_ptr<Ky::Program> surfaceProgram() {
    std::shared_ptr<Ky::Program> program = KyTest::linkedProgram(vertexStage, fragmentStage);
    program->addAttribSlot("a_position", 0);
    program->addAttribSlot("a_normal", 1);
    return program;
}

// A positive and a negative ball, far enough apart for two surfaces.
void addTwoBalls(Field& field) {
    field.addBall(ballAt(5, 8, 8, 1.5f));
    field.addBall(ballAt(11.5f, 8, 7.5f, -1.5f));
    field.setPositiveThreshold(0.3f);
    field.setNegativeThreshold(0.3f);
}

std::vector<std::uint8_t> storeOf(const std::shared_ptr<Ky::HwBuffer>& buffer, std::uint64_t size) {
    std::vector<std::uint8_t> bytes(size);
    glBindBuffer(GL_COPY_READ_BUFFER, buffer->id());
    glGetBufferSubData(GL_COPY_READ_BUFFER, 0, GLsizeiptr(size), bytes.data());
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    return bytes;
}

// The first bytes of the surface's buffers, as many as mesh has, one buffer after the other.
std::vector<std::uint8_t> gpuBytes(const Surface& surface, const Mesh& mesh) {
    std::vector<std::uint8_t> bytes = storeOf(surface.vertexBuffer, mesh.vertices.size() * 4);
    const std::vector<std::uint8_t> indices = storeOf(surface.indexBuffer, mesh.indices.size() * 4);
    bytes.insert(bytes.end(), indices.begin(), indices.end());
    return bytes;
}

// One ball of magnitude 1 in the middle of the default grid: a sphere of radius sqrt(3).
void addSphere(Field& field) {
    field.addBall(ballAt(8, 8, 8, 1));
    field.setPositiveThreshold(0.25f);
}

void drawBoth(Field& field, const std::shared_ptr<Ky::Program>& program) {
    glStateCache.useProgram(program->id());
    field.drawPositive(program);
    field.drawNegative(program);
    glStateCache.useProgram(0);
}

class MetaBallSurfaceGl : public KyTest::GlTest {};

TEST_F(MetaBallSurfaceGl, BuffersHoldTheBytesBuiltInMemory) {
    const auto program = surfaceProgram();
    Field reference;
    addTwoBalls(reference);
    const Mesh positive = buildMesh(reference, false);
    const Mesh negative = buildMesh(reference, true);
    ASSERT_FALSE(positive.indices.empty());
    ASSERT_FALSE(negative.indices.empty());
    for (const int workers : {0, 4}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        Field field;
        MetaBallsPool::acquire(field, workers);
        addTwoBalls(field);
        drawBoth(field, program);
        EXPECT_EQ(field.positiveSurface().indexCount, positive.indices.size());
        EXPECT_EQ(field.negativeSurface().indexCount, negative.indices.size());
        EXPECT_EQ(gpuBytes(field.positiveSurface(), positive), positive.bytes());
        EXPECT_EQ(gpuBytes(field.negativeSurface(), negative), negative.bytes());
        EXPECT_EQ(field.dirty(), 0);
    }
}

TEST_F(MetaBallSurfaceGl, DrawFeedsPositionsAndNormalsAndRestoresTheState) {
    const auto program = surfaceProgram();
    Field field;
    addSphere(field);
    drawBoth(field, program);

    const auto other = Ky::HwBuffer::createWithData(GL_ARRAY_BUFFER, 16, nullptr, GL_STATIC_DRAW);
    glStateCache.bindBuffer(other);
    glStateCache.useProgram(program->id());
    glStateCache.setClearColor4f(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const GlStateCache before = glStateCache;
    std::vector<KyTest::GlCall> draws;
    std::vector<KyTest::GlCall> pointers;
    {
        KyTest::GlCallCounter counter;
        field.drawPositive(program);
        draws = counter.callsOf("glDrawElements");
        pointers = counter.callsOf("glVertexAttribPointer");
    }
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args,
              (std::vector<double>{GL_TRIANGLES, double(field.positiveSurface().indexCount),
                                   GL_UNSIGNED_INT}));
    ASSERT_EQ(pointers.size(), 2u);
    for (const KyTest::GlCall& call : pointers) {
        ASSERT_EQ(call.args.size(), 5u);
        EXPECT_EQ(std::vector<double>(call.args.begin() + 1, call.args.end()),
                  (std::vector<double>{3, GL_FLOAT, GL_FALSE, 24}));
    }
    EXPECT_EQ(KyTest::differencesBetween(before, glStateCache), std::vector<std::string>{});
    EXPECT_EQ(KyTest::differencesFromGl(glStateCache), std::vector<std::string>{});
    // The sphere lies round the middle of the window.
    const KyTest::Rgba8 middle =
        KyTest::readPixel(window().width() / 2 + 3, window().height() / 2 + 2);
    EXPECT_NE(middle, (KyTest::Rgba8{0, 0, 0, 255}));
    glStateCache.useProgram(0);
    glStateCache.bindArrayBuffer(0);
}

TEST_F(MetaBallSurfaceGl, NothingToDrawMakesNoBuffers) {
    const auto program = surfaceProgram();
    Field empty;
    {
        KyTest::GlCallCounter counter;
        empty.drawPositive(program);
        EXPECT_EQ(counter.total(), 0u);
    }
    EXPECT_FALSE(empty.hasCells());

    Field tooHigh;
    tooHigh.addBall(ballAt(8, 8, 8, 1));
    tooHigh.setPositiveThreshold(1.5f);
    KyTest::GlCallCounter counter;
    tooHigh.drawPositive(program);
    EXPECT_EQ(counter.count("glDrawElements"), 0u);
    EXPECT_EQ(tooHigh.positiveSurface().indexCount, 0u);
    EXPECT_EQ(tooHigh.positiveSurface().vertexBuffer, nullptr);
}

TEST_F(MetaBallSurfaceGl, UnmappableBuffersLeaveTheSurfaceEmptyUntilTheyMapAgain) {
    const auto program = surfaceProgram();
    Field field;
    addSphere(field);
    drawBoth(field, program);
    const std::uint32_t full = field.positiveSurface().indexCount;
    ASSERT_GT(full, 0u);
    {
        // A mapping the field does not know about: its own mapping of the buffer fails.
        Ky::BufferMapping held(field.positiveSurface().vertexBuffer, 0, GL_MAP_READ_BIT);
        ASSERT_NE(held.data(), nullptr);
        field.setPositiveThreshold(0.4f);
        KyTest::GlCallCounter counter;
        field.drawPositive(program);
        EXPECT_EQ(field.positiveSurface().indexCount, 0u);
        EXPECT_EQ(counter.count("glDrawElements"), 0u);
        EXPECT_NE(field.dirty() & Field::positiveStale, 0);
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    KyTest::GlCallCounter counter;
    field.drawPositive(program);
    EXPECT_GT(field.positiveSurface().indexCount, 0u);
    EXPECT_LT(field.positiveSurface().indexCount, full);
    EXPECT_EQ(counter.count("glDrawElements"), 1u);
}

// A grid whose largest surface fits its buffers has them made at that size by its first surface:
// a surface that grows as it plays makes no storage again.
TEST_F(MetaBallSurfaceGl, BuffersOfASmallGridHoldItsLargestSurfaceFromTheFirst) {
    const auto program = surfaceProgram();
    Field field;
    field.addBall(ballAt(8, 8, 8, 1));
    const auto sizes = [&field] {
        return std::vector<std::uint64_t>{field.positiveSurface().vertexBuffer->size(),
                                          field.positiveSurface().indexBuffer->size()};
    };
    field.setPositiveThreshold(0.25f);
    drawBoth(field, program);
    const std::vector<std::uint64_t> small = sizes();
    const std::uint32_t name = field.positiveSurface().vertexBuffer->id();
    field.setPositiveThreshold(0.1f);
    drawBoth(field, program);
    const std::vector<std::uint64_t> large = sizes();
    EXPECT_EQ(large, small);
    field.setPositiveThreshold(0.25f);
    drawBoth(field, program);
    EXPECT_EQ(sizes(), large);
    EXPECT_EQ(field.positiveSurface().vertexBuffer->id(), name);
}

} // namespace

} // namespace metaball_surface_test
