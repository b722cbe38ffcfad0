/*
 * Checks how a long recording is split into chunks for speech recognition and how a project's
 * audible items are mixed into the samples those chunks come from. The chunk tests build signals
 * of known loudness, so each cut can be worked out by hand in samples. The mixing test decodes a
 * real media fixture and judges the result by its level in time ranges.
 */
#include "speech_audio.h"

#include "factories.h"
#include "finders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace ruvo;
using namespace ruvo::captions;

namespace {

constexpr std::size_t kRate = kSpeechRate;

// A signal of RMS 0.1 in every window, silent over [silentFrom, silentTo).
SpeechSamples voice(std::size_t length, std::size_t silentFrom = 0, std::size_t silentTo = 0) {
    // The sign flips at each sample, so a loud stretch has the same level wherever it is measured
    // and ties between windows are exact.
    SpeechSamples samples(length);
    for (std::size_t i = 0; i < length; ++i)
        samples[i] = (i >= silentFrom && i < silentTo) ? 0.0f : (i % 2 ? 0.1f : -0.1f);
    return samples;
}

} // namespace

TEST(SpeechChunks, CutAtQuietPointsAndDropShortOrSilentChunks) {
    struct Case {
        const char* name;
        SpeechSamples samples;
        std::vector<SpeechChunk> expected;
    };
    // 480000 samples, or 30 s, still fit in one chunk. In the 45 s case the cut falls 2400 samples
    // into the silence, at 384000 + 2400 = 386400, the middle of its first 4800-sample window.
    const Case cases[] = {
        {"12 s", voice(12 * kRate), {{0, 192000}}},
        {"exactly 30 s", voice(480000), {{0, 480000}}},
        // Loudness equal everywhere: the first window wins, cut at 18.15 s.
        {"30 s and one sample", voice(480001), {{0, 290400}, {290400, 480001}}},
        {"45 s with silence at 24.0-24.5 s",
         voice(45 * kRate, 384000, 392000),
         {{0, 386400}, {386400, 720000}}},
        {"silent", SpeechSamples(40 * kRate), {}},
        {"duration 0", SpeechSamples(1), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitSpeechChunks(c.samples), c.expected) << c.name;
}

TEST(SpeechChunks, ATrailingPieceOfPointTwoSecondsIsDropped) {
    // Quiet from 29.7 s to 30 s puts the cut at 29.85 s; 3200 samples follow.
    SpeechSamples samples = voice(477600 + 3200, 475200, 480000);
    const auto chunks = splitSpeechChunks(samples);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0], (SpeechChunk{0, 477600}));
}

TEST(SpeechChunks, RootMeanSquareOfAnEmptyRangeIsZero) {
    const SpeechSamples samples{0.5f, -0.5f, 0.5f};
    EXPECT_DOUBLE_EQ(rootMeanSquare(samples, 0, 3), 0.5);
    EXPECT_DOUBLE_EQ(rootMeanSquare(samples, 1, 1), 0);
}

TEST(SpeechAudio, MixesTheUnmutedItemsToOneChannelAt16kHz) {
    const auto fixtures = std::filesystem::path(RUVO_MEDIA_FIXTURES);
    Project project = createProject("p");
    MediaAsset asset;
    asset.id = "m";
    asset.kind = "video";
    MediaItem item = createMediaItem(asset);
    item.start = 0;
    item.duration = 1.5 * kSecond;
    Track main = createTrack("main");
    main.items.emplace_back(Item{item});
    Track muted = createTrack("audio");
    muted.muted = true;
    MediaItem loud = item;
    loud.id = "loud";
    // Unmuted, this item would sound from 1.5 s on, where the last check expects silence.
    loud.start = 1.5 * kSecond;
    muted.items.emplace_back(Item{loud});
    project.tracks = {main, muted};

    const auto items = audibleItems(project);
    ASSERT_EQ(items.size(), 1u);
    const std::map<std::string, OpenedPtr> opened{
        {"m", openMediaFile(fixtures / "clip_h264.mp4", asset)}};
    // 2.5 s at 16000 samples per second give the 40000 samples expected below, past the end of the
    // audible item.
    const SpeechSamples samples = mixSpeech(items, opened, 2.5 * kSecond);
    ASSERT_EQ(samples.size(), 40000u);
    // The fixture's tone of amplitude 1/8 was spread to both channels at
    // -3 dB; their mean is the channels' own level.
    EXPECT_NEAR(rootMeanSquare(samples, 1600, 22400), 0.125 / 2, 0.003);
    EXPECT_LT(rootMeanSquare(samples, 24800, 40000), 1e-6);
}
