// The position a seek and the device's callback share: a seek's target stands until the callback
// publishes where music read after it got to; what it read before the seek is never published.

#include "player/audio/output/music_position.h"

#include <gtest/gtest.h>

namespace music_position_test {

namespace {

TEST(MusicPosition, ACallbackPublishesOnlyWhatItReadAfterTheLastSeek) {
    Kyed::MusicPosition position;
    const Kyed::MusicPosition::Seeks before = position.seeks();
    position.publish(before, 700);
    EXPECT_EQ(position.ms(), 700u);

    const Kyed::MusicPosition::Seeks reading = position.seeks(); // a callback starts reading
    position.seek(3000);                                         // the main thread seeks
    position.publish(reading, 900); // the music it read came from before the seek
    EXPECT_EQ(position.ms(), 3000u);

    const Kyed::MusicPosition::Seeks after = position.seeks();
    position.publish(after, 3186);
    EXPECT_EQ(position.ms(), 3186u);
}

// The seeks are counted in 16 bits: a held key's thousands of them wrap and still tell a callback
// that read before the last one.
TEST(MusicPosition, TheSeekCountWraps) {
    Kyed::MusicPosition position;
    for (int seek = 0; seek < 70000; ++seek) {
        const Kyed::MusicPosition::Seeks reading = position.seeks();
        position.seek(std::uint64_t(seek));
        position.publish(reading, 999999);
        ASSERT_EQ(position.ms(), std::uint64_t(seek));
    }
    position.publish(position.seeks(), 5);
    EXPECT_EQ(position.ms(), 5u);
}

} // namespace

} // namespace music_position_test
