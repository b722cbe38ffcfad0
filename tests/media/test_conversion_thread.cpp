#include "conversion_thread.h"
#include "media_error.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace ruvo;

// Every job of one owner runs on the same thread, in turn, and a job's
// failure reaches the owner when it takes the result.
TEST(ConversionThread, RunsEveryJobOnOneThreadAndHandsBackFailures) {
    ConversionThread conversion;
    EXPECT_FALSE(conversion.pending());
    std::set<std::thread::id> threads;
    for (int i = 0; i < 5; ++i) {
        conversion.start([&threads, i] {
            threads.insert(std::this_thread::get_id());
            auto frame = std::make_shared<VideoFrame>();
            frame->timestamp = i;
            return FramePtr(std::move(frame));
        });
        EXPECT_TRUE(conversion.pending());
        EXPECT_EQ(conversion.take()->timestamp, i);
        EXPECT_FALSE(conversion.pending());
    }
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
    conversion.start([]() -> FramePtr { throw MediaError("no se pudo convertir"); });
    EXPECT_THROW(conversion.take(), MediaError);
}

// A job still running when its owner goes is finished before it goes.
TEST(ConversionThread, GoingWaitsForTheRunningJob) {
    bool ran = false;
    {
        ConversionThread conversion;
        conversion.start([&ran] {
            ran = true;
            return FramePtr();
        });
    }
    EXPECT_TRUE(ran);
}
