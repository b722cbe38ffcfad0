/*
 * Checks how a timeline clip becomes sound, step by step. The first tests work on bare numbers:
 * the gain curve of the fades, the stretch of source a clip covers, and the place of one decoded
 * chunk on the clock. The mixdown tests then render whole clips from a tone file into sample
 * buffers and look for sound by frame range. The scheduling tests feed a running AudioOutput from
 * a thread and stop it by changing a shared token. The last ones cover folding speaker layouts and
 * cancelling a mixdown.
 */
#include "clip_audio.h"
#include "fixtures.h"
#include "media_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace ruvo;

namespace {

MediaItem clip(Micros start, Micros duration, Micros fadeIn = 0, Micros fadeOut = 0,
               double volume = 1) {
    MediaItem item;
    item.id = "i";
    // The same key under which openedTone() files its media; a clip with another id finds no
    // source.
    item.mediaId = "m";
    item.start = start;
    item.duration = duration;
    item.fadeIn = fadeIn;
    item.fadeOut = fadeOut;
    item.volume = volume;
    return item;
}

// Loudest absolute sample in [from, to), or 0 for an empty range. There is no bounds check, so to
// must not pass the end of the samples.
double peak(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    float most = 0;
    for (std::size_t i = from; i < to; ++i)
        most = std::max(most, std::abs(samples[i]));
    return most;
}

std::map<std::string, OpenedPtr> openedTone() {
    return {{"m", openMediaFile(fixture("tone.wav"), MediaAsset{})}};
}

} // namespace

TEST(GainEnvelope, FadesAreAtMostHalfTheClipAndHoldTheVolumeBetween) {
    struct Case {
        MediaItem item;
        double t0;
        std::vector<std::pair<double, double>> samples; // clock time, gain
    };
    // In the first row two 3 s fades meet in a 4 s clip, so each is cut to 2 s. With the clip at
    // clock 1 the gain climbs to 0.8 at 3 and is back at 0 by 5, where it stays.
    const Case cases[] = {
        {clip(0, 4 * kSecond, 3 * kSecond, 3 * kSecond, 0.8),
         1,
         {{1, 0}, {2, 0.4}, {3, 0.8}, {4, 0.4}, {5, 0}, {6, 0}}},
        {clip(0, 5 * kSecond, 0, kSecond), 0, {{0, 1}, {4, 1}, {4.5, 0.5}, {5, 0}}},
        {clip(0, 5 * kSecond, 0, 0, 1.5), 0, {{0, 1.5}, {9, 1.5}}},
        // Playback from 5 s into a clip that began at 3 s: the clock starts
        // with the envelope at its 2 s value.
        {clip(3 * kSecond, 10 * kSecond, 4 * kSecond), -2, {{0, 0.5}, {1, 0.75}, {2, 1}}},
    };
    for (const auto& c : cases) {
        GainParam gain;
        applyGainEnvelope(gain, c.item, c.t0);
        for (const auto& [time, value] : c.samples)
            EXPECT_NEAR(gain.valueAt(time), value, 1e-9) << time;
    }
}

TEST(ClipAudio, AChunkBeforeTheClipIsCutToItsStart) {
    MediaItem item = clip(0, 3 * kSecond);
    item.in = 10 * kSecond;
    // At speed 2 the 3 s clip uses 6 s of source, from 10 to 16.
    item.speed.rate = 2;
    const auto placement = placeItemAudio(item, 0, 0, false);
    EXPECT_DOUBLE_EQ(placement.sourceStart, 10);
    EXPECT_DOUBLE_EQ(placement.sourceEnd, 16);
    auto chunk = std::make_shared<AudioChunk>();
    // The chunk covers 9.99 to 10.01 and the clip's source starts at 10, so the first 0.01 s is
    // skipped and the rest plays right at the start.
    chunk->timestamp = 9.99;
    chunk->duration = 0.02;
    const auto player = placeChunk(item, placement, 0, 0, chunk);
    ASSERT_TRUE(player);
    EXPECT_DOUBLE_EQ(player->when, 0);
    EXPECT_NEAR(player->offset, 0.01, 1e-9);
    EXPECT_DOUBLE_EQ(player->stopAt, 3);
    // Now the chunk ends where the source range starts; nothing of it is left to play, so no
    // player comes back.
    chunk->duration = 0.01;
    EXPECT_FALSE(placeChunk(item, placement, 0, 0, chunk));
}

TEST(ClipAudio, PlaybackReadsFromTheSourceTimeAtTheStart) {
    // Playing from 5 s with a clip that began at 3 s: 2 s of source have gone by, and the clip's
    // start lies at -2 on the clock, while sound starts at 0.
    const auto placement = placeItemAudio(clip(3 * kSecond, 10 * kSecond), 5 * kSecond, 0, true);
    EXPECT_DOUBLE_EQ(placement.sourceStart, 2);
    EXPECT_DOUBLE_EQ(placement.lo, 0);
    EXPECT_DOUBLE_EQ(placement.t0, -2);
}

TEST(Mixdown, LengthFollowsDurationAndRate) {
    // Frames are duration times rate, so 10.5 s at 16,000 Hz make 168,000. A duration of zero
    // still gives one frame.
    const std::tuple<Micros, int, std::size_t> cases[] = {
        {10.5 * kSecond, 16000, 168000}, {0, 48000, 1}, {kSecond / 3, 48000, 16000}};
    for (const auto& [duration, rate, frames] : cases) {
        const auto buffer = mixdown({}, {}, duration, rate, 1);
        ASSERT_EQ(buffer.size(), 1u);
        EXPECT_EQ(buffer[0].size(), frames);
    }
}

TEST(Mixdown, PlacesAMonoClipOnBothChannelsOnlyWhereItLies) {
    // The clip lies from 0.5 to 1.5 s, which is frames 24,000 to 72,000 at 48 kHz. The loud range
    // stays 100 frames inside those edges, while the silent ones run right up to them.
    const auto buffer = mixdown({clip(kSecond / 2, kSecond)}, openedTone(), 2 * kSecond);
    ASSERT_EQ(buffer.size(), 2u);
    for (const auto& channel : buffer) {
        EXPECT_EQ(peak(channel, 0, 24000), 0);
        EXPECT_GT(peak(channel, 24100, 71900), 0.1); // the tone's amplitude is 1/8
        EXPECT_EQ(peak(channel, 72001, 96000), 0);
    }
}

TEST(Mixdown, SilentItemsAddNothingAndLeaveOthersAlone) {
    MediaItem frozen = clip(0, kSecond);
    frozen.freeze = true;
    const MediaItem muted = clip(0, kSecond, 0, 0, 0);
    const MediaItem audible = clip(0, kSecond);
    MediaItem missing = clip(0, kSecond);
    missing.mediaId = "elsewhere";
    const auto alone = mixdown({audible}, openedTone(), kSecond, 16000, 1);
    // The silent items stand on both sides of the audible one, so skipping them must neither end
    // the loop nor change a single sample.
    EXPECT_EQ(mixdown({frozen, audible, muted, missing}, openedTone(), kSecond, 16000, 1), alone);
    EXPECT_EQ(peak(mixdown({frozen, muted}, openedTone(), kSecond, 16000, 1)[0], 0, 16000), 0);
}

TEST(Mixdown, SpeedTwoPlaysTheSourceTwiceAsFast) {
    // The 2 s tone at speed 2 is used up after 1 s of a 1.5 s clip; its
    // 48 kHz samples are resampled to 16 kHz.
    MediaItem fast = clip(0, 1.5 * kSecond);
    fast.speed.rate = 2;
    const auto buffer = mixdown({fast}, openedTone(), 2 * kSecond, 16000, 1);
    // The source runs out at frame 16,000, though the clip itself lasts until 24,000. The 100
    // frames left out on each side give the resampler room at the edges.
    EXPECT_GT(peak(buffer[0], 100, 15900), 0.1);
    EXPECT_EQ(peak(buffer[0], 16100, 32000), 0);
}

TEST(ScheduleAudio, PacesAheadOfTheDeviceClockAndStopsOnAStaleToken) {
    AudioOutput output;
    const OpenedPtr media = openMediaFile(fixture("clip_h264.mp4"), MediaAsset{});
    // The scheduler is started with the value 1 and goes on while the token still holds it.
    std::atomic<int> token = 1;
    std::atomic<int> waits = 0;
    const double start = output.clock();
    std::thread scheduling([&] {
        scheduleAudio(clip(0, 6 * kSecond), *media, 0, start, &output, token, 1,
                      [&](std::chrono::milliseconds span) {
                          ++waits;
                          std::this_thread::sleep_for(span);
                      });
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_GT(output.clock(), start + 0.3); // the dummy device plays in real time
    EXPECT_GT(output.playing(), 0);
    // A wait proves that the 6 s clip was not queued in one go.
    EXPECT_GT(waits.load(), 0);
    token = 2;
    const auto stopped = std::chrono::steady_clock::now();
    // The thread has to notice the new token within 400 ms, so a single wait must not be long.
    scheduling.join();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::milliseconds(400));
    // Comes after the join, since a scheduler still running could queue more sound behind it.
    output.stopAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(output.playing(), 0);
}

TEST(ScheduleAudio, SkipsWithoutOutputOrSound) {
    const OpenedPtr media = openMediaFile(fixture("silent.mp4"), MediaAsset{});
    std::atomic<int> token = 1;
    AudioOutput output;
    // No wait function is passed and the call runs on the test's own thread, so it has to return
    // by itself.
    scheduleAudio(clip(0, kSecond), *media, 0, 0, &output, token, 1);
    scheduleAudio(clip(0, kSecond), *openMediaFile(fixture("tone.wav"), MediaAsset{}), 0, 0,
                  nullptr, token, 1);
    EXPECT_EQ(output.playing(), 0);
}

TEST(SpeakerRules, FoldLayoutsIntoStereoAndMono) {
    struct Case {
        std::vector<float> in; // one sample per input channel
        int channels;
        std::vector<float> out;
    };
    const float s = std::sqrt(0.5f);
    // Four channels to stereo average front and back on each side: (0.1 + 0.3) / 2 = 0.2 on the
    // left. Six to mono take sqrt(1/2) of left and right, the whole centre and half of each side:
    // 0.212 + 0.3 + 0.45 = 0.962.
    const Case cases[] = {
        {{0.4f}, 2, {0.4f, 0.4f}},
        {{0.2f, 0.6f}, 1, {0.4f}},
        {{0.1f, 0.2f, 0.3f, 0.4f}, 2, {0.2f, 0.3f}},
        {{0.1f, 0.2f, 0.3f, 0.4f}, 1, {0.25f}},
        // L R C LFE SL SR: the centre and each side reach their speaker
        // at sqrt(1/2); the low frequencies are left out.
        {{0.1f, 0.2f, 0.3f, 0.9f, 0.4f, 0.5f}, 2, {0.1f + s * 0.7f, 0.2f + s * 0.8f}},
        {{0.1f, 0.2f, 0.3f, 0.9f, 0.4f, 0.5f}, 1, {s * 0.3f + 0.3f + 0.45f}},
    };
    for (const Case& c : cases) {
        AudioChunk chunk;
        chunk.sampleRate = 48000;
        // Both samples of a channel are equal, so blending neighbouring samples would not alter
        // the result.
        for (const float v : c.in)
            chunk.buffer.push_back({v, v});
        std::vector<float> out(c.channels, 0.0f);
        mixFrame(chunk, 0, 1, c.channels, out.data());
        for (int i = 0; i < c.channels; ++i)
            EXPECT_NEAR(out[i], c.out[i], 1e-6) << c.in.size() << " to " << c.channels;
    }
}

TEST(Mixdown, StopsWhenCancelled) {
    // Set before the call, so the mixdown has to look at the flag while it works and throw instead
    // of returning a partial buffer.
    const std::atomic<bool> cancelled = true;
    EXPECT_THROW(mixdown({clip(0, kSecond)}, openedTone(), kSecond, 16000, 1, &cancelled),
                 MediaCancelled);
}
