// Converted pictures of widths that swscale's vector code does not divide
// evenly, decoded frame after frame into the converter's reused buffers. The
// test runs with glibc's checking allocator, which aborts the process on
// the first byte written past the end of a buffer when that buffer is freed.

#include "container.h"
#include "fixtures.h"
#include "video_reader.h"

#include <gtest/gtest.h>

using namespace ruvo;

TEST(PictureBuffers, NoWidthWritesPastItsPicture) {
    const auto container = Container::open(fixture("portrait_h264.mp4"));
    const VideoReader reader(container, *container->video());
    // The clip's own 360 px, then covers that give 300, 312 and 333 px.
    for (const QSize cover : {QSize(), QSize(300, 1), QSize(312, 1), QSize(333, 1)}) {
        SCOPED_TRACE(cover.width());
        const auto sequence = reader.framesFrom(0, cover);
        for (int i = 0; i < 40; ++i) {
            const FramePtr frame = sequence->pull();
            ASSERT_TRUE(frame);
            EXPECT_EQ(frame->image.width(), cover.isValid() ? cover.width() : 360);
            EXPECT_EQ(frame->image.bytesPerLine() % 64, 0);
        }
    }
}
