// The conversion to the encoders' form, against swscale's own conversion
// of the same pictures and against the BT.709 levels of pure colours.

#include "av_util.h"
#include "yuv_picture.h"

#include <QImage>
#include <QPainter>

extern "C" {
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <cstdlib>

namespace ruvo::exporting {
namespace {

// Format and size must be set before av_frame_get_buffer, which works out the three planes from
// them. Alignment 0 lets FFmpeg choose, so rows may be wider than the picture.
FramePtr yuvFrame(int width, int height) {
    FramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    EXPECT_GE(av_frame_get_buffer(frame.get(), 0), 0);
    return frame;
}

FramePtr converted(const QImage& picture) {
    FramePtr frame = yuvFrame(picture.width(), picture.height());
    toYuv420(picture, *frame);
    return frame;
}

// swscale's BT.709 limited-range conversion with area averaging for the
// chroma, the same filter as ours.
FramePtr bySwscale(const QImage& picture) {
    FramePtr frame = yuvFrame(picture.width(), picture.height());
    // QImage's 32-bit pixels lie in memory as B, G, R, A on a little-endian machine, which is what
    // BGRA names.
    SwsContext* scale = sws_getContext(picture.width(), picture.height(), AV_PIX_FMT_BGRA,
                                       picture.width(), picture.height(), AV_PIX_FMT_YUV420P,
                                       SWS_AREA | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    // The 1 marks full-range RGB input and the first 0 limited-range output. Brightness 0 with
    // contrast and saturation at 1 << 16, which is 1.0 in fixed point, leaves the colours
    // unchanged.
    sws_setColorspaceDetails(scale, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                             sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
    const uint8_t* source[] = {picture.constBits()};
    const int stride[] = {static_cast<int>(picture.bytesPerLine())};
    sws_scale(scale, source, stride, 0, picture.height(), frame->data, frame->linesize);
    sws_freeContext(scale);
    return frame;
}

// Rows are linesize apart, not width. For planes 1 and 2, x and y count chroma samples, half as
// many each way.
int sampleAt(const AVFrame& frame, int plane, int x, int y) {
    return frame.data[plane][y * frame.linesize[plane] + x];
}

TEST(YuvPicture, PureColoursGetTheirLevels) {
    struct Case {
        QRgb colour;
        int y, u, v;
    };
    // Red, for example, has luma 16 + 219 * 0.2126 = 62.6, so 63, and its V reaches the upper
    // limit of 240.
    const Case cases[] = {
        {qRgb(255, 255, 255), 235, 128, 128}, {qRgb(0, 0, 0), 16, 128, 128},
        {qRgb(255, 0, 0), 63, 102, 240},      {qRgb(0, 255, 0), 173, 42, 26},
        {qRgb(0, 0, 255), 32, 240, 118},      {qRgb(128, 128, 128), 126, 128, 128},
    };
    for (const Case& c : cases) {
        QImage picture(4, 2, QImage::Format_RGB32);
        picture.fill(c.colour);
        const FramePtr frame = converted(picture);
        // The last sample of each plane: a 4x2 picture has 2x1 chroma planes.
        EXPECT_EQ(sampleAt(*frame, 0, 3, 1), c.y) << std::hex << c.colour;
        EXPECT_EQ(sampleAt(*frame, 1, 1, 0), c.u) << std::hex << c.colour;
        EXPECT_EQ(sampleAt(*frame, 2, 1, 0), c.v) << std::hex << c.colour;
    }
}

TEST(YuvPicture, MatchesSwscaleOnAPicture) {
    // Gradients and hard edges, with sizes whose halves are odd.
    QImage picture(198, 94, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 255 / 197, y * 255 / 93, (x + y) % 256));
    // The rectangle starts on even coordinates but has odd sides, so its right and bottom edges
    // cut through 2x2 chroma blocks and the averaging shows. The temporary painter ends with this
    // statement, before the picture is read.
    QPainter(&picture).fillRect(40, 30, 61, 27, QColor(200, 30, 90));
    const FramePtr ours = converted(picture);
    const FramePtr theirs = bySwscale(picture);
    int worst[3] = {0, 0, 0};
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane == 0 ? picture.width() : picture.width() / 2;
        const int h = plane == 0 ? picture.height() : picture.height() / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                worst[plane] = std::max(worst[plane], std::abs(sampleAt(*ours, plane, x, y) -
                                                               sampleAt(*theirs, plane, x, y)));
    }
    // The two conversions may round differently, so the largest difference in each plane is
    // limited instead of requiring equality.
    EXPECT_LE(worst[0], 1);
    EXPECT_LE(worst[1], 2);
    EXPECT_LE(worst[2], 2);
}

} // namespace
} // namespace ruvo::exporting
