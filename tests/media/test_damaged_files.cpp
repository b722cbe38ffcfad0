/*
 * Damages media made with the ffmpeg tools in a temporary folder and checks how much of it the
 * readers still give. The damage is a cut inside the data, noise over one picture, noise in every
 * packet, or a WAV file cut in half. Results are judged by the number of frames or chunks pulled
 * and by the last timestamp. An exception is expected only where no picture decodes; the other
 * files must play around the damage or up to it.
 */
#include "audio_reader.h"
#include "container.h"
#include "fixtures.h"
#include "frame_cursor.h"
#include "media_error.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace ruvo;

namespace {

struct DamagedTest : testing::Test {
    QTemporaryDir folder;
    // Members initialise in declaration order, so `folder` has to stay above this line.
    std::string dir = folder.path().toStdString();

    std::string path(const std::string& name) const { return dir + "/" + name; }
    // The first `share` of the file's bytes, as a copy cut off mid-write.
    std::string truncated(const std::string& name, double share) const {
        const std::string cut = path("cut_" + name);
        const auto size = std::filesystem::file_size(path(name));
        // Throws when the target exists, so a test can cut a given name only once.
        std::filesystem::copy_file(path(name), cut);
        std::filesystem::resize_file(cut, static_cast<std::uintmax_t>(size * share));
        return cut;
    }
    static int shell(const std::string& command) { return std::system(command.c_str()); }
    // A shell command that copies `file` into `cut` up to half the position
    // of its n-th picture, where the demuxer meets the end inside the data.
    static std::string cutHalfwayTo(const std::string& file, int n, const std::string& cut) {
        // Only builds the command; the caller runs it through `shell`. `sed` picks the n-th packet
        // position, and the shell halves it in whole numbers: 90001 becomes 45000 bytes kept.
        return "pos=$(ffprobe -v error -select_streams v -show_entries packet=pos -of csv=p=0 " +
               file + " | sed -n " + std::to_string(n) + "p) && head -c $((pos / 2)) " + file +
               " > " + cut;
    }
    static std::vector<FramePtr> allFrames(const std::string& file) {
        const auto container = Container::open(file);
        const VideoReader reader(container, *container->video());
        std::vector<FramePtr> frames;
        const auto sequence = reader.framesFrom(0);
        // A null frame ends the sequence. An exception passes through to the caller, and the
        // frames gathered so far are lost with it.
        while (FramePtr frame = sequence->pull())
            frames.push_back(std::move(frame));
        return frames;
    }
};

} // namespace

TEST_F(DamagedTest, ATruncatedClipPlaysToItsLastReadableFrame) {
    // Index at the front, as phones write it, so the cut file still opens.
    ASSERT_TRUE(runFfmpeg("-f lavfi -i testsrc2=size=320x240:rate=30:duration=4 -f lavfi -i "
                          "sine=duration=4 -c:v libx264 -preset ultrafast -g 30 -c:a aac "
                          "-movflags +faststart " +
                          path("phone.mp4")));
    const std::string cut = path("cut.mp4");
    // The index still lists all 4 x 30 = 120 pictures, though the data stops before the 80th.
    ASSERT_EQ(shell(cutHalfwayTo(path("phone.mp4"), 80, cut)), 0);
    std::vector<FramePtr> frames;
    ASSERT_NO_THROW(frames = allFrames(cut));
    ASSERT_GE(frames.size(), 30u); // as many as the ffmpeg command line reads
    const double last = frames.back()->timestamp;
    // A cursor past the readable end keeps the last readable frame.
    const auto container = Container::open(cut);
    // 3.9 s is inside the length the index promises but past the data that is left.
    FrameCursor cursor(std::make_shared<VideoReader>(container, *container->video()));
    const FramePtr held = cursor.seekExact(3.9);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->timestamp, last);
}

TEST_F(DamagedTest, AFrameThatFailsToDecodeIsSkipped) {
    ASSERT_TRUE(runFfmpeg("-f lavfi -i testsrc2=size=320x240:rate=25:duration=3 -c:v mpeg4 -g 10 " +
                          path("clip.avi")));
    // Noise over the 31st picture's bytes.
    ASSERT_EQ(shell("pos=$(ffprobe -v error -select_streams v -show_entries packet=pos "
                    "-of csv=p=0 " + path("clip.avi") +
                    " | sed -n 31p) && head -c 3000 /dev/urandom | dd of=" + path("clip.avi") +
                    " bs=1 seek=$((pos + 40)) conv=notrunc status=none"),
              0);
    std::vector<FramePtr> frames;
    ASSERT_NO_THROW(frames = allFrames(path("clip.avi")));
    // Of 75 pictures the damaged one is lost, and up to ten more may go with it, since later
    // pictures depend on it until the next key picture.
    EXPECT_GE(frames.size(), 74u - 10u);
    // The 75th picture starts at 74 / 25 = 2.96 s, so decoding has to recover after the noise.
    EXPECT_NEAR(frames.back()->timestamp, 2.96, 1e-6);
}

TEST_F(DamagedTest, FailsOnlyWhenNothingDecodes) {
    ASSERT_TRUE(runFfmpeg("-f lavfi -i testsrc2=size=320x240:rate=25:duration=1 -c:v mpeg4 " +
                          path("clip.avi")));
    // The noise goes into the packets while the container is written anew, so opening works and
    // the failure comes from the first pull.
    ASSERT_TRUE(runFfmpeg("-i " + path("clip.avi") + " -c copy -bsf:v noise=amount=1 " +
                          path("noise.avi")));
    const auto container = Container::open(path("noise.avi"));
    const VideoReader reader(container, *container->video());
    EXPECT_THROW(reader.framesFrom(0)->pull(), MediaError);
}

TEST_F(DamagedTest, ATruncatedWavPlaysToWhereItEnds) {
    ASSERT_TRUE(runFfmpeg("-f lavfi -i sine=duration=4 -c:a pcm_s16le " + path("tone.wav")));
    const auto container = Container::open(truncated("tone.wav", 0.5));
    const AudioReader reader(container, *container->audio());
    const auto chunks = reader.chunks(0, 4);
    double end = 0;
    // Each chunk overwrites `end`, which leaves the end of the last one: half the bytes of 4 s of
    // PCM is about 2 s.
    ASSERT_NO_THROW({
        while (const ChunkPtr chunk = chunks->pull())
            end = chunk->timestamp + chunk->duration;
    });
    EXPECT_NEAR(end, 2.0, 0.05);
}
