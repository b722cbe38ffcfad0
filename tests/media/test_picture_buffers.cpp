// Converted pictures of widths that swscale's vector code does not divide
// evenly, decoded frame after frame into the converter's reused buffers. The
// test runs with glibc's checking allocator, which aborts the process on
// the first byte written past the end of a buffer when that buffer is freed.

#include "container.h"
#include "fixtures.h"
#include "video_reader.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ruvo;

TEST(PictureBuffers, NoWidthWritesPastItsPicture) {
    // Each clip's own width, then covers that give widths swscale's vector
    // code does not divide evenly; the HLG clip is tone-mapped at those.
    struct Clip {
        const char* name;
        int width;
        std::vector<int> covers;
    };
    const Clip clips[] = {{"portrait_h264.mp4", 360, {300, 312, 333}},
                          {"hlg_transfer_only.mp4", 320, {300, 301, 313}}};
    for (const Clip& clip : clips) {
        const auto container = Container::open(fixture(clip.name));
        const VideoReader reader(container, *container->video());
        std::vector<QSize> covers = {QSize()};
        for (const int width : clip.covers)
            covers.push_back(QSize(width, 1));
        for (const QSize cover : covers) {
            SCOPED_TRACE(std::string(clip.name) + " " + std::to_string(cover.width()));
            const auto sequence = reader.framesFrom(0, cover);
            for (int i = 0; i < 30; ++i) {
                const FramePtr frame = sequence->pull();
                ASSERT_TRUE(frame);
                EXPECT_EQ(frame->image.width(), cover.isValid() ? cover.width() : clip.width);
                EXPECT_EQ(frame->image.bytesPerLine() % 64, 0);
            }
        }
    }
}
