/*
 * Checks which frame a cursor gives for a time, by exact seeks that return it directly and by
 * requests served in the background while the test polls a counter. Comparing frame pointers shows
 * when a frame was kept instead of decoded again.
 */
#include "container.h"
#include "fixtures.h"
#include "frame_cursor.h"

#include <gtest/gtest.h>

using namespace ruvo;

namespace {

struct CursorTest : testing::Test {
    std::shared_ptr<Container> container = Container::open(fixture("clip_h264.mp4"));
    std::shared_ptr<VideoReader> reader =
        std::make_shared<VideoReader>(container, *container->video());
    // Built from the members above, so their order matters.
    FrameCursor cursor{reader};
};

} // namespace

TEST(FrameCursorStart, GivesTheFirstFrameForATimeBeforeIt) {
    const auto container = Container::open(fixture("offset_video.mkv"));
    FrameCursor cursor(std::make_shared<VideoReader>(container, *container->video()));
    const FramePtr frame = cursor.seekExact(0);
    ASSERT_TRUE(frame);
    EXPECT_NEAR(frame->timestamp, 0.033, 1e-6);
}

TEST_F(CursorTest, KeepsTheFrameThatStillCoversTheTargetAndHoldsTheNext) {
    const FramePtr frame = cursor.seekExact(2.0);
    ASSERT_TRUE(frame);
    EXPECT_DOUBLE_EQ(frame->timestamp, 2.0);
    // A frame lasts 1/30 s, so this time is still inside the one at 2.0 and the very same object
    // must come back.
    EXPECT_EQ(cursor.seekExact(2.00005), frame);
    ASSERT_TRUE(cursor.pending());
    EXPECT_NEAR(cursor.pending()->timestamp, 2.0 + 1.0 / 30, 1e-6);
    EXPECT_EQ(cursor.current(), frame);
}

TEST_F(CursorTest, WalksForwardWithoutResetAndResetsOnJumps) {
    ASSERT_TRUE(cursor.seekExact(3.0));
    // A weak pointer, so that the test itself does not keep the frame alive and can see the cursor
    // let go of it.
    const std::weak_ptr<const VideoFrame> atThree = cursor.current();
    // 4.4 is 42 frames on: reached by walking, the sequence is kept.
    const FramePtr walked = cursor.seekExact(4.4);
    ASSERT_TRUE(walked);
    EXPECT_NEAR(walked->timestamp, 4.4, 1.0 / 30);
    EXPECT_TRUE(atThree.expired());
    EXPECT_NEAR(walked->timestamp - 3.0, 42.0 / 30, 1e-6);

    ASSERT_TRUE(cursor.seekExact(3.0)); // backwards: reset
    const FramePtr jumped = cursor.seekExact(5.0);
    ASSERT_TRUE(jumped);
    EXPECT_DOUBLE_EQ(jumped->timestamp, 5.0);
}

TEST_F(CursorTest, KeepsTheLastFramePastTheEnd) {
    // The last frame starts at 6 - 1/30, about 5.967 s; both times asked for here lie past its
    // end.
    const FramePtr last = cursor.seekExact(6.4);
    ASSERT_TRUE(last);
    EXPECT_NEAR(last->timestamp, 6.0 - 1.0 / 30, 1e-6);
    EXPECT_EQ(cursor.seekExact(7.0), last);
}

TEST_F(CursorTest, RequestsDuringOneSeekLeadToOneMoreSeekToTheLast) {
    cursor.request(4.0);
    // Without this wait the first request could be replaced before it is sought, and one seek
    // would serve them all.
    while (cursor.seekCount() < 1)
        std::this_thread::yield();
    for (int i = 1; i <= 10; ++i)
        cursor.request(i % 2 ? 0.5 : 5.5 - i * 0.1);
    // The tenth request is an even one: 5.5 - 1.0 = 4.5 s.
    const double last = 5.5 - 10 * 0.1;
    for (int wait = 0; wait < 500 && cursor.seekCount() < 2; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Give the loop time to make any seek it should not make.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(cursor.seekCount(), 2);
    ASSERT_TRUE(cursor.current());
    EXPECT_NEAR(cursor.current()->timestamp, last, 1.0 / 30);
}

TEST_F(CursorTest, GivesNothingAfterClose) {
    cursor.request(3.0);
    // Closing straight after the request also covers a seek that has not finished.
    cursor.close();
    EXPECT_EQ(cursor.current(), nullptr);
    EXPECT_EQ(cursor.seekExact(1.0), nullptr);
}
