// Textures made from pixel buffers that the image queue's workers decode while the GL thread
// takes them. Also run under ThreadSanitizer.

#include "gfx/objects/texture.h"
#include "gfx/pictures/image.h"
#include "gfx/pictures/image_queue.h"
#include "tests/gfx/gl/texture_test_support.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/image_fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace image_queue_gl_threads_test {

namespace {

using namespace ImageFixtures;

// Textures through the process-wide queue on the GL thread while the workers decode.
class QueueThreadsWithGl : public ImageFolderSuite<KyTest::GlTest> {};

TEST_F(QueueThreadsWithGl, TexturesFromManyWorkers) {
    std::vector<std::string> names;
    for (const PngVariant& variant : pngVariants())
        names.push_back(path(std::string(variant.name) + ".png"));
    Ky::ImageQueue& queue = Ky::ImageQueue::instance();
    // The queue is shared by the whole process and is not started here. Without workers it hands
    // out no valid tickets, so going on would be pointless.
    ASSERT_TRUE(queue.isRunning());
    for (const bool buffers : {false, true}) {
        SCOPED_TRACE(buffers ? "pixel buffer objects" : "memory");
        // Declared outside the condition so that the pose lasts through the requests and the takes
        // of this pass, and ends before the next.
        std::unique_ptr<TextureTests::DriverPose> pose;
        if (!buffers) {
            pose = std::make_unique<TextureTests::DriverPose>();
            pose->withoutPixelBufferObjects();
        }
        std::vector<int> tickets;
        // The cache is off, so the three rounds do not share tickets: each file is decoded three
        // times, and all requests are queued before the first take.
        for (int round = 0; round < 3; ++round) {
            for (const std::string& name : names)
                tickets.push_back(
                    queue.requestTexture2d(name.c_str(), TextureTests::linearParams(), 0, false));
        }
        for (std::size_t i = 0; i < tickets.size(); ++i) {
            // Tickets are stored round by round in the order of the names, so the remainder finds
            // the variant: with 4 names, ticket 6 would be variant 2 of the second round.
            const PngVariant& variant = pngVariants()[i % names.size()];
            SCOPED_TRACE(variant.name);
            std::shared_ptr<Ky::Texture> texture = queue.takeTexture(tickets[i]);
            ASSERT_TRUE(texture);
            EXPECT_EQ(TextureTests::readBack(*texture),
                      TextureTests::expectedTexels(pictureOf(variant), variant.kind, false, true));
        }
    }
}

} // namespace

} // namespace image_queue_gl_threads_test
