/*
 * Pins the numbers the export derives from a canvas and a chosen quality: output size, codec
 * levels, bitrates, quantizers and key frame positions. Most tests run a table of inputs and
 * expected results through one function, and name the failing row in the message. The last test
 * asks the encoders themselves which configurations they accept.
 */
#include "encode_support.h"
#include "encoder_settings.h"

#include <gtest/gtest.h>

#include <tuple>

namespace ruvo::exporting {
namespace {

// shortSide is the wanted length of the shorter side, and the other side follows the canvas:
// 1080x1350 at 720 gives 1350 x 720 / 1080 = 900. Levels are written times ten, so 31 stands for
// 3.1.
struct SizeCase {
    int canvasWidth, canvasHeight, shortSide;
    OutputSize output;
    int avcLevel;
};

// Every canvas preset at every resolution the dialog offers.
constexpr SizeCase sizeCases[] = {
    {1080, 1920, 720, {720, 1280}, 31},   {1080, 1920, 1080, {1080, 1920}, 40},
    {1080, 1920, 2160, {2160, 3840}, 51}, {1920, 1080, 720, {1280, 720}, 31},
    {1920, 1080, 1080, {1920, 1080}, 40}, {1920, 1080, 2160, {3840, 2160}, 51},
    {1080, 1080, 720, {720, 720}, 31},    {1080, 1080, 1080, {1080, 1080}, 32},
    {1080, 1080, 2160, {2160, 2160}, 50}, {1080, 1350, 720, {720, 900}, 31},
    {1080, 1350, 1080, {1080, 1350}, 40}, {1080, 1350, 2160, {2160, 2700}, 51},
};

TEST(EncoderSettings, OutputSizeAndAvcLevelOfEveryPreset) {
    for (const SizeCase& c : sizeCases) {
        SCOPED_TRACE(::testing::Message()
                     << c.canvasWidth << "x" << c.canvasHeight << "@" << c.shortSide);
        const OutputSize size = outputSize(c.canvasWidth, c.canvasHeight, c.shortSide);
        EXPECT_EQ(size, c.output);
        EXPECT_EQ(avcLevel(size.width, size.height, 30), c.avcLevel);
    }
}

TEST(EncoderSettings, AvcLevelHoldsTheMacroblockRate) {
    // The rate counts 16x16 blocks per second, with partial blocks rounded up. 720x1280 has 45 x
    // 80 = 3600 blocks, so 30 fps makes 108000, exactly the limit of level 3.1, and 60 fps makes
    // 216000, which needs 3.2. 1080x1920 has 68 x 120 = 8160, and 60 fps makes 489600, which needs
    // 4.2.
    struct RateCase {
        int width, height, fps, level;
    };
    // At 30 fps and below every output keeps the level its size and bitrate
    // give; at 60 fps the macroblock rate raises those it exceeds.
    constexpr RateCase cases[] = {
        {720, 1280, 24, 31},  {720, 1280, 30, 31},  {720, 1280, 60, 32},  {1080, 1920, 24, 40},
        {1080, 1920, 30, 40}, {1080, 1920, 60, 42}, {1920, 1080, 60, 42}, {1080, 1080, 30, 32},
        {1080, 1080, 60, 42}, {1080, 1350, 30, 40}, {1080, 1350, 60, 42}, {2160, 2160, 30, 50},
        {2160, 2160, 60, 52}, {2160, 2700, 60, 52}, {2160, 3840, 30, 51}, {2160, 3840, 60, 52},
        {720, 720, 60, 32},   {720, 900, 60, 32},
    };
    for (const RateCase& c : cases)
        EXPECT_EQ(avcLevel(c.width, c.height, c.fps), c.level)
            << c.width << "x" << c.height << "@" << c.fps;
}

TEST(EncoderSettings, OutputSidesAreEvenAndAtLeastTwo) {
    // The sides scale to 333.3 and 1; the first goes to the nearest even number and the second up
    // to the minimum of 2.
    EXPECT_EQ(outputSize(1000, 3, 1), (OutputSize{334, 2}));
    // The requested 721 is odd and becomes 722, while the long side scales to 1280.6 and becomes
    // 1280.
    EXPECT_EQ(outputSize(1081, 1920, 721), (OutputSize{722, 1280}));
    EXPECT_EQ(outputSize(1080, 1921, 1080), (OutputSize{1080, 1922}));
}

TEST(EncoderSettings, BitrateTargetsOfQualityHigh) {
    // Width, height and bits per second. The target grows more slowly than the area: from 720x1280
    // to 1080x1920 the area is 2.25 times as large and the rate about 2.16 times.
    const std::tuple<int, int, std::int64_t> avc[] = {{720, 1280, 2829000},
                                                      {1080, 1920, 6111000},
                                                      {2160, 3840, 22805000},
                                                      {1080, 1080, 3538000},
                                                      {1080, 1350, 4373000}};
    for (const auto& [w, h, target] : avc)
        EXPECT_EQ(videoBitrateTarget(VideoCodec::Avc, w, h), target) << w << "x" << h;
    // The two codecs count quantizers on different scales, so 22 and 28 do not compare with each
    // other.
    EXPECT_EQ(videoQuantizer(VideoCodec::Avc), 22);
    EXPECT_EQ(videoQuantizer(VideoCodec::Vp9), 28);
    EXPECT_EQ(audioBitrate(AudioCodec::Aac), 192000);
    EXPECT_EQ(audioBitrate(AudioCodec::Opus), 130000);
}

TEST(EncoderSettings, Vp9LevelsBoundBySizeAndBitrate) {
    // Unlike avcLevel, vp9Level takes no frame rate. The rows run from the lowest level, 10, to
    // 60, where 8192x4352 is exactly the largest picture that level 6 allows.
    const std::tuple<int, int, int> cases[] = {
        {720, 720, 30},   {720, 1280, 31}, {1080, 1920, 40},
        {2160, 3840, 50}, {64, 64, 10},    {8192, 4352, 60},
    };
    for (const auto& [w, h, level] : cases)
        EXPECT_EQ(vp9Level(w, h), level) << w << "x" << h;
}

TEST(EncoderSettings, KeyFramesOnTheFirstFrameAndEveryTwoSeconds) {
    for (const int fps : {30, 60}) {
        std::vector<std::int64_t> keys;
        // Five seconds hold the keys at 0, 2 and 4 s, and the next at 6 s falls outside: 0, 60 and
        // 120 at 30 fps, and 0, 120 and 240 at 60 fps.
        for (std::int64_t n = 0; n < 5 * fps; ++n)
            if (isKeyFrame(n, fps)) keys.push_back(n);
        EXPECT_EQ(keys, (std::vector<std::int64_t>{0, 2 * fps, 4 * fps})) << fps;
    }
}

TEST(EncodeSupport, AnswersByTrialConfiguration) {
    EXPECT_TRUE(canEncodeVideo(VideoCodec::Avc, 720, 1280));
    EXPECT_TRUE(canEncodeVideo(VideoCodec::Vp9, 720, 1280));
    // One side is odd in each of these two. 4:2:0 video halves both sides for colour, so H.264
    // encoding needs even ones, which is what outputSize delivers.
    EXPECT_FALSE(canEncodeVideo(VideoCodec::Avc, 721, 1280));
    EXPECT_FALSE(canEncodeVideo(VideoCodec::Avc, 720, 1281));
    // Beyond what libx264 and libvpx accept.
    EXPECT_FALSE(canEncodeVideo(VideoCodec::Avc, 40000, 40000));
    EXPECT_TRUE(canEncodeAudio(AudioCodec::Aac, 2, 48000));
    EXPECT_TRUE(canEncodeAudio(AudioCodec::Opus, 2, 48000));
    // Differs from the accepted AAC setup in both channels and rate, so it shows that the pair is
    // refused, not which of the two is the cause.
    EXPECT_FALSE(canEncodeAudio(AudioCodec::Aac, 6, 44100));
}

} // namespace
} // namespace ruvo::exporting
