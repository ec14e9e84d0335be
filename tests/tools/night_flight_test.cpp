// The night's camera flight: written by the writer, read back by the model loader in both
// encodings, it keeps the cloud of sparks at the origin in the middle of the view from its first
// frame to its last while the camera moves round, up and in.

#include "effect/kym/scene/camera_view.h"
#include "tests/effect/kym/kym_test_support.h"
#include "tools/make_sample/night_flight.h"

#include <gtest/gtest.h>

#include <cmath>

namespace night_flight_test {

namespace {

namespace Kym = Kyed::Effect::Kym;

TEST(NightFlight, CirclesUpAndInWhileLookingAtTheOrigin) {
    for (Kym::KymEncoding encoding : KyTest::bothEncodings) {
        SCOPED_TRACE(KyTest::encodingName(encoding));
        KyTest::KymLoader loader;
        const Kym::ScenePtr scene = loader.load(SampleProduction::buildNightFlight(encoding),
                                                SampleProduction::nightFlightFile);
        ASSERT_EQ(scene->cameras.size(), 1u);
        EXPECT_EQ(scene->activeCamera, scene->cameras[0].get());
        Kym::CameraInstance flight(scene, scene->cameras[0].get());
        for (const double t : {0.0, 0.3, 0.5, 1.0}) {
            SCOPED_TRACE(t);
            Kym::evaluateCamera(flight, t, false);
            const Kyed::Effect::Matrix4 view = Kym::cameraView(flight);
            // Where the origin lies in the view: straight ahead, 2.5 to 3.4 units away.
            EXPECT_NEAR(view[12], 0, 0.05f);
            EXPECT_NEAR(view[13], 0, 0.05f);
            EXPECT_LT(view[14], -2.5f);
            EXPECT_GT(view[14], -3.4f);
        }
        Kym::evaluateCamera(flight, 0, false);
        const Kyed::Effect::Vector3 first = flight.cameraRef().location();
        Kym::evaluateCamera(flight, 1, false);
        const Kyed::Effect::Vector3 last = flight.cameraRef().location();
        EXPECT_NEAR(first[2], 3, 1e-5f);
        EXPECT_NEAR(first[1], 0, 1e-5f);
        EXPECT_NEAR(last[1], 1.5f, 1e-5f) << "risen";
        EXPECT_NEAR(std::atan2(last[0], last[2]), 120 * 0.017453292f, 1e-4f) << "a third round";
        EXPECT_NEAR(flight.lens(), 50, 1e-4f);
    }
}

} // namespace

} // namespace night_flight_test
