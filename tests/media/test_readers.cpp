/*
 * Checks the reading of real clips: opening a container, choosing its main tracks, and pulling
 * decoded pictures and sound from it. The usual path is that Container::open gives a shared
 * container, a VideoReader or AudioReader is built on it with one of its track records, and the
 * sequence from that reader is pulled until null marks the end. Times are seconds on the
 * container's own timeline, so a first frame may lie well after 0. Clips come from the fixtures or
 * are made on the spot with ffmpeg.
 */
#include "audio_reader.h"
#include "container.h"
#include "fixtures.h"
#include "media_error.h"
#include "video_reader.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace ruvo;

namespace {

// One expected row per fixture. Sound-only rows carry a size of 0 by 0, which is not compared
// because the size checks need a video track.
struct FileCase {
    const char* name;
    const char* videoCodec; // "" when there is no video track
    const char* audioCodec;
    int width, height;
    double duration;
};

const FileCase kFiles[] = {
    {"clip_h264.mp4", "avc", "aac", 320, 240, 6.0},
    {"vp9_opus.webm", "vp9", "opus", 320, 240, 2.0},
    {"hevc.mov", "hevc", "", 320, 240, 1.0},
    {"prores.mov", "prores", "", 160, 120, 1.0},
    {"rotated.mp4", "avc", "", 240, 320, 1.0},
    {"silent.mp4", "avc", "", 320, 240, 0.4},
    {"tone.mp3", "", "mp3", 0, 0, 2.0},
    {"tone.wav", "", "pcm-s16", 0, 0, 2.0},
    {"tone.flac", "", "flac", 0, 0, 2.0},
    {"tone.ogg", "", "vorbis", 0, 0, 2.0},
    {"tone.m4a", "", "aac", 0, 0, 2.0},
};

} // namespace

TEST(Container, ReadsTracksCodecsSizesAndDurations) {
    for (const auto& file : kFiles) {
        SCOPED_TRACE(file.name);
        const auto container = Container::open(fixture(file.name));
        // Dereferencing the name tests its first character, which is the terminator for an absent
        // track. Without this assertion a missing track would pass unnoticed, since the blocks
        // below are simply skipped.
        ASSERT_EQ(container->video().has_value(), *file.videoCodec != 0);
        ASSERT_EQ(container->audio().has_value(), *file.audioCodec != 0);
        if (const auto& video = container->video()) {
            EXPECT_EQ(video->codec, file.videoCodec);
            EXPECT_TRUE(video->canDecode);
            EXPECT_EQ(video->width, file.width);
            EXPECT_EQ(video->height, file.height);
        }
        if (const auto& audio = container->audio()) {
            EXPECT_EQ(audio->codec, file.audioCodec);
            EXPECT_TRUE(audio->canDecode);
        }
        EXPECT_NEAR(container->duration(), file.duration, 0.07); // encoder padding
    }
}

TEST(Container, FirstTimestampIsTheEarliestTrackStart) {
    EXPECT_NEAR(Container::open(fixture("late_video.mkv"))->firstTimestamp(), 0, 1e-9);
    const auto late = Container::open(fixture("late_video.mkv"));
    EXPECT_NEAR(*late->video()->firstTime, 0.52, 0.02);
}

TEST(Container, TimesStayOnTheContainersTimeline) {
    // An MP3's encoder delay is the decoder's to skip, not leading silence;
    // every other file keeps its leading empty time: a track that starts
    // after the other, both tracks starting 5 s in, a transport stream's
    // first timestamp 1.4 s in. The length is the latest end from 0.
    QTemporaryDir folder;
    const std::string dir = folder.path().toStdString();
    // Moves the sound 0.3 s later against pictures that start at 0. Both streams last 2 s, so the
    // sound ends last, at the 2.3 expected below.
    ASSERT_TRUE(runFfmpeg("-f lavfi -i testsrc2=size=160x120:rate=30:duration=2 -f lavfi -i "
                          "sine=sample_rate=48000:duration=2 -filter_complex "
                          "[1:a]asetpts=PTS+0.3/TB[a] -map 0:v -map [a] -c:v libx264 -preset "
                          "ultrafast -c:a flac " +
                          dir + "/late_sound.mkv"));
    struct Case {
        std::string file;
        double video, audio; // first frame and first chunk; -1 without the track
        double first, duration;
    };
    const Case cases[] = {
        {fixture("tone.mp3"), -1, 0, 0, 2.04},
        {fixture("late_video.mkv"), 0.521, 0, 0, 3.021},
        {dir + "/late_sound.mkv", 0, 0.3, 0, 2.3},
        // The AAC encoder's priming starts the sound 21 ms early.
        {fixture("late_start.mp4"), 5, 4.978, 4.978, 8},
        // The muxer starts the sound 10 ms before the pictures.
        {fixture("stream.ts"), 1.41, 1.4, 1.4, 4.41},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto container = Container::open(c.file);
        // Duration is an end position, not a playing time: late_start.mp4 runs from 4.978 to 8 and
        // must report 8, not 3.022.
        EXPECT_NEAR(container->duration(), c.duration, 0.002);
        EXPECT_NEAR(container->firstTimestamp(), c.first, 0.002);
        if (c.video >= 0) {
            const VideoReader reader(container, *container->video());
            // Starting before the first frame gives that first frame, such as the one at 5 s in
            // late_start.mp4. frameAt is stricter and gives null 10 ms before it.
            const FramePtr frame = reader.framesFrom(0)->pull();
            ASSERT_TRUE(frame);
            EXPECT_NEAR(frame->timestamp, c.video, 0.002);
            EXPECT_FALSE(reader.frameAt(c.video - 0.01));
        }
        const AudioReader reader(container, *container->audio());
        // The end lies 1 s past the expected start because a fixed range such as 0 to 1 would miss
        // the sound of late_start.mp4 at 4.978 entirely.
        const ChunkPtr chunk = reader.chunks(0, c.audio + 1)->pull();
        ASSERT_TRUE(chunk);
        EXPECT_NEAR(chunk->timestamp, c.audio, 0.002);
    }
}

TEST(Container, RefusesFilesItCannotRead) {
    for (const char* name : {"empty.mp4", "truncated.mp4", "random.mp4", "notes.mov"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(Container::open(fixture(name)), MediaError);
    }
}

TEST(PrimaryTracks, FollowTheChoiceOrder) {
    auto video = [](int index, bool isDefault, bool keyOnly, int64_t bitrate) {
        TrackInfo track;
        track.index = index;
        track.isVideo = true;
        track.isDefault = isDefault;
        track.keyFramesOnly = keyOnly;
        track.bitrate = bitrate;
        return track;
    };
    auto audio = [](int index, bool isDefault, int64_t bitrate) {
        TrackInfo track;
        track.index = index;
        track.isDefault = isDefault;
        track.bitrate = bitrate;
        return track;
    };
    struct Case {
        std::vector<TrackInfo> tracks;
        int video, audio;
    };
    // A default track wins at equal bitrate. With no sound present, an ordinary track at bitrate 1
    // beats a key-frames-only one at 9, and between two key-frames-only tracks 9 beats 1. For
    // sound, a default at 1 beats 5, and without a default 9 beats 5. An index of -1 expects no
    // track.
    const Case cases[] = {
        {{video(0, false, false, 1), video(1, true, false, 1), audio(2, false, 1)}, 1, 2},
        {{video(0, false, true, 1), video(1, false, false, 9), audio(2, false, 1)}, 0, 2},
        {{video(0, false, true, 9), video(1, false, false, 1)}, 1, -1},
        {{video(0, false, true, 1), video(1, false, true, 9)}, 1, -1},
        {{audio(0, false, 5), audio(1, true, 1)}, -1, 1},
        {{audio(0, false, 5), audio(1, false, 9)}, -1, 1},
    };
    for (const auto& c : cases) {
        const auto v = primaryVideo(c.tracks);
        // Video is chosen first because the audio choice takes it as input, empty in the
        // sound-only rows.
        const auto a = primaryAudio(c.tracks, v);
        EXPECT_EQ(v ? v->index : -1, c.video);
        EXPECT_EQ(a ? a->index : -1, c.audio);
    }
}

TEST(VideoReader, GivesFramesUprightFromTheFrameShownAtStart) {
    const auto container = Container::open(fixture("rotated.mp4"));
    VideoReader reader(container, *container->video());
    const auto sequence = reader.framesFrom(0.5);
    const FramePtr first = sequence->pull();
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->timestamp, 0.5, 1e-6);
    EXPECT_EQ(first->width(), 240);
    EXPECT_EQ(first->height(), 320);
    // Kept as stored: the drawing turns it.
    EXPECT_EQ(first->image.size(), QSize(320, 240));
    EXPECT_EQ(first->upright().size(), QSize(240, 320));
    // The first frame is already pulled. The remaining half second of this 1 s clip holds 15
    // frames.
    int count = 1;
    while (sequence->pull())
        ++count;
    EXPECT_EQ(count, 15);
}

TEST(VideoReader, LaterSequencesGiveTheSameFramesOnTheDecoderTheEarlierOnesLeft) {
    const auto container = Container::open(fixture("rotated.mp4"));
    const VideoReader reader(container, *container->video());
    const auto walk = [&](double start, int most) {
        std::vector<std::pair<double, QImage>> frames;
        const auto sequence = reader.framesFrom(start);
        while (static_cast<int>(frames.size()) < most)
            if (const FramePtr frame = sequence->pull())
                frames.emplace_back(frame->timestamp, frame->image);
            else
                break;
        return frames;
    };
    const auto whole = walk(0, 1000); // to the end of the data
    ASSERT_FALSE(whole.empty());
    walk(0.9, 2); // ended early, with pictures still in flight
    // The order matters: the first start follows the walk cut short, the second jumps forward
    // after a walk to the end, and the third goes back again.
    for (const double start : {0.0, 0.5, 0.0}) {
        const auto again = walk(start, 1000);
        // Finds where the full walk reaches start, with slack so that rounding does not pass over
        // the frame at 0.5. It fits only starts that fall on a frame: between two frames the
        // reader gives the earlier one, which this search would skip.
        const auto from = std::find_if(whole.begin(), whole.end(),
                                       [&](const auto& f) { return f.first >= start - 1e-6; });
        ASSERT_EQ(again.size(), static_cast<std::size_t>(whole.end() - from)) << start;
        for (std::size_t i = 0; i < again.size(); ++i) {
            EXPECT_EQ(again[i].first, from[i].first) << start << " " << i;
            EXPECT_EQ(again[i].second, from[i].second) << start << " " << i;
        }
    }
}

TEST(VideoReader, ScalesPicturesDownToCoverTheSizeTheyAreDrawnAt) {
    const auto container = Container::open(fixture("rotated.mp4"));
    const VideoReader reader(container, *container->video());
    const FramePtr full = reader.framesFrom(0.5)->pull();
    ASSERT_TRUE(full);
    struct Case {
        QSize cover;
        QSize upright;
    };
    // The scale is the larger of the two side ratios, at most 1. For 60x40 on the upright 240x320
    // they are 0.25 and 0.125, giving 60x80; for 30x80 the height decides; 480x100 would need 2,
    // so the size stays full.
    const Case cases[] = {{{60, 40}, {60, 80}}, {{30, 80}, {60, 80}}, {{480, 100}, {240, 320}}};
    for (const Case& c : cases) {
        const FramePtr small = reader.framesFrom(0.5, c.cover)->pull();
        ASSERT_TRUE(small);
        EXPECT_EQ(QSize(small->width(), small->height()), c.upright) << c.cover.width();
        EXPECT_NEAR(small->timestamp, full->timestamp, 1e-9);
        const QImage expected =
            full->upright().scaled(c.upright, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage got = small->upright();
        // Mean gray difference per pixel. The limit of 8 out of 255 leaves room for a different
        // smoothing filter while still comparing content.
        double difference = 0;
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width(); ++x)
                difference += std::abs(qGray(got.pixel(x, y)) - qGray(expected.pixel(x, y)));
        EXPECT_LT(difference / (got.width() * got.height()), 8) << c.cover.width();
    }
}

TEST(VideoReader, StartsOnTheSamePictureAsFromTheBeginningAmongBidirectionalOnes) {
    // Three pictures that nothing refers to between each pair of anchors,
    // most of them skipped when they come before the start.
    QTemporaryDir folder;
    const std::string clip = folder.path().toStdString() + "/bframes.mp4";
    // b-adapt=0 and scenecut=0 keep the picture pattern fixed, b-pyramid=none keeps bidirectional
    // pictures from being referenced, and keyint=60 puts a second key frame inside the 90 frames,
    // so starts fall on both sides of it.
    ASSERT_TRUE(runFfmpeg("-f lavfi -i testsrc2=size=160x120:rate=30:duration=3 -c:v libx264 "
                          "-preset ultrafast -x264-params "
                          "bframes=3:b-adapt=0:b-pyramid=none:keyint=60:scenecut=0 "
                          "-pix_fmt yuv420p " +
                          clip));
    const auto container = Container::open(clip);
    const VideoReader reader(container, *container->video());
    std::vector<FramePtr> frames;
    {
        const auto sequence = reader.framesFrom(0);
        while (FramePtr frame = sequence->pull())
            frames.push_back(std::move(frame));
    }
    ASSERT_EQ(frames.size(), 90u);
    // Each frame's own time and a time halfway to the next one.
    for (const FramePtr& shown : frames)
        for (const double into : {0.0, 0.5 / 30}) {
            const double start = shown->timestamp + into;
            const FramePtr first = reader.framesFrom(start)->pull();
            ASSERT_TRUE(first) << start;
            EXPECT_EQ(first->timestamp, shown->timestamp) << start;
            EXPECT_TRUE(first->image == shown->image) << start;
        }
}

TEST(VideoReader, FrameAtGivesTheFrameShownThenTheLastOneAndNoneBefore) {
    const auto container = Container::open(fixture("offset_video.mkv"));
    const VideoReader reader(container, *container->video());
    EXPECT_EQ(reader.frameAt(0.01), nullptr);
    struct Case {
        double t, expected;
    };
    // 0.05 falls before the frame after 0.033, so the earlier one is still shown. 9.0 is past the
    // end and gives the last frame, at 1.0.
    for (const Case c : {Case{0.033, 0.033}, {0.05, 0.033}, {0.5, 0.5}, {9.0, 1.0}}) {
        const FramePtr frame = reader.frameAt(c.t);
        ASSERT_TRUE(frame) << c.t;
        EXPECT_NEAR(frame->timestamp, c.expected, 0.002) << c.t;
    }
}

TEST(VideoReader, EndingEarlyReleasesFramesAndWakesAPull) {
    const auto container = Container::open(fixture("clip_h264.mp4"));
    const VideoReader reader(container, *container->video());
    auto sequence = reader.framesFrom(0);
    // The returned pointer is a temporary, gone when this statement ends. An expired weak pointer
    // then means the sequence kept no reference to the frame it handed out.
    std::weak_ptr<const VideoFrame> held = sequence->pull();
    EXPECT_TRUE(held.expired());
    sequence->end();
    EXPECT_EQ(sequence->pull(), nullptr);
}

TEST(VideoReader, FailsOnceItsContainerIsClosed) {
    const auto container = Container::open(fixture("clip_h264.mp4"));
    const VideoReader reader(container, *container->video());
    auto sequence = reader.framesFrom(0);
    // Closing affects both the sequence opened earlier and later requests to the reader. Both
    // throw, so a closed container is not mistaken for the null that ends a sequence.
    container->close();
    EXPECT_THROW(sequence->pull(), MediaError);
    EXPECT_THROW(reader.frameAt(1), MediaError);
}

TEST(AudioReader, GivesPlanarFloatChunksCoveringTheRange) {
    for (const char* name : {"tone.wav", "tone.ogg", "vp9_opus.webm", "clip_h264.mp4"}) {
        SCOPED_TRACE(name);
        const auto container = Container::open(fixture(name));
        const AudioReader reader(container, *container->audio());
        // Chunks are not required to be cut to the range: the first may start before 1.0 and the
        // last may run past 1.5, but none may start at 1.5 or later.
        auto chunks = reader.chunks(1.0, 1.5);
        // -1 means no chunk yet. If none came, first would still pass its check, but covered would
        // stay at -1 and fail the last one.
        double covered = -1;
        double first = -1;
        while (const ChunkPtr chunk = chunks->pull()) {
            if (first < 0) first = chunk->timestamp;
            EXPECT_LT(chunk->timestamp, 1.5);
            EXPECT_EQ(chunk->sampleRate, container->audio()->sampleRate);
            EXPECT_EQ(static_cast<int>(chunk->buffer.size()), container->audio()->channels);
            covered = chunk->timestamp + chunk->duration;
            float peak = 0;
            for (float sample : chunk->buffer[0])
                peak = std::max(peak, std::abs(sample));
            EXPECT_GT(peak, 0.05f);
        }
        EXPECT_LE(first, 1.0);
        EXPECT_GE(covered, 1.5);
    }
}
