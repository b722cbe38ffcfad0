// Files made by the real encoders and writer, read back by ffprobe, decoded
// by ffmpeg, and walked box by box.

#include "export_fixtures.h"
#include "mp4_boxes.h"
#include "mp4_encoding.h"
#include "temp_folder.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

namespace ruvo::exporting {
namespace {

using namespace fixtures;
using namespace std::chrono_literals;

// 2026-03-04 05:06:07 UTC
const std::chrono::system_clock::time_point exportMoment{1772600767s};

// One finished export in three forms: its bytes, ffprobe's report on them and the boxes parsed
// from them. The tests check codec facts through the report, and timing and layout through the
// boxes.
struct Made {
    std::vector<std::uint8_t> bytes;
    nlohmann::json probe;
    MovieInfo movie;
};

// Runs a whole export in memory, then puts the bytes in a temporary folder because ffmpeg and
// ffprobe need a real file. The folder is local, so everything read from the file has to be in the
// result before returning. audioSamples counts only when audio is set.
Made make(VideoCodec video, std::optional<AudioCodec> audio, OutputSize size, int fps,
          std::int64_t frames, std::int64_t audioSamples = 0) {
    Mp4Encoding encoding(video, audio, size, fps, exportMoment);
    if (audio) {
        Tone tone = testTone(audioSamples);
        encoding.addAudio(std::move(tone.left), std::move(tone.right));
    }
    for (std::int64_t n = 0; n < frames; ++n)
        encoding.addFrame(testPicture(size.width, size.height, n), n);
    Made made{encoding.finish().contiguous(), {}, {}};
    TempFolder folder;
    const auto file = folder.path() / "out.mp4";
    writeBytes(file, made.bytes);
    // Each export made here must also decode without a single message, whatever else the calling
    // test checks.
    EXPECT_EQ(decodeErrors(file), "");
    made.probe = probe(file);
    made.movie = readMovie(made.bytes);
    return made;
}

// Gives the first stream of that type as a reference into made, so made must outlive it. A missing
// stream throws, which fails the test at once instead of handing back an empty value.
const nlohmann::json& stream(const Made& made, const std::string& type) {
    for (const auto& s : made.probe["streams"])
        if (s["codec_type"] == type) return s;
    throw std::runtime_error("no " + type + " stream");
}

const TrackInfo& track(const Made& made, const std::string& handler) {
    for (const auto& t : made.movie.tracks)
        if (t.handler == handler) return t;
    throw std::runtime_error("no " + handler + " track");
}

// Positions of the key frames counted among video packets only: audio packets are skipped before
// the index moves on, so interleaving does not shift the numbers.
std::vector<int> keyFramePackets(const Made& made) {
    std::vector<int> keys;
    int index = 0;
    for (const auto& packet : made.probe["packets"]) {
        if (packet["codec_type"] != "video") continue;
        if (packet["flags"].get<std::string>().find('K') != std::string::npos)
            keys.push_back(index);
        ++index;
    }
    return keys;
}

// Start of a track's sample on the movie's common clock, in seconds: the
// edit list's media time is where presentation time 0 lies.
double startSeconds(const TrackInfo& t, const Sample& s) {
    // With a media time of 1024 at 48000 Hz, the sample at decode time 0 starts at -1024 / 48000,
    // about -0.021 s. A track without edits is not shifted.
    const std::int64_t shift = t.edits.empty() ? 0 : t.edits.back().mediaTime;
    return static_cast<double>(s.decodeTime - shift) / t.timescale;
}

// Checks two rules of interleaving: no chunk holds more than half a second, and chunks taken in
// file order never go back in time, whichever track they belong to.
void expectChunkLayout(const Made& made) {
    struct Chunk {
        std::uint64_t offset;
        double start;
    };
    std::vector<Chunk> chunks;
    for (const TrackInfo& t : made.movie.tracks) {
        for (std::size_t i = 0; i < t.samples.size();) {
            const Sample& first = t.samples[i];
            std::int64_t duration = 0;
            std::size_t j = i;
            // Samples of one chunk stand next to each other in the list, so j runs to the first
            // sample of another chunk and the outer loop goes on from there.
            for (; j < t.samples.size() && t.samples[j].chunk == first.chunk; ++j)
                duration += t.samples[j].duration;
            // Half a second in the track's own units: 15 frames at timescale 30, or 24000 samples
            // at 48000, which leaves room for 23 AAC frames of 1024 (23552) but not 24.
            EXPECT_LE(duration, t.timescale / 2) << t.handler << " chunk " << first.chunk;
            chunks.push_back({first.offset, startSeconds(t, first)});
            i = j;
        }
    }
    std::sort(chunks.begin(), chunks.end(),
              [](const Chunk& a, const Chunk& b) { return a.offset < b.offset; });
    // Equal starts are allowed, since tracks begin together. The small margin absorbs rounding
    // when times from different timescales are divided into seconds.
    for (std::size_t i = 1; i < chunks.size(); ++i)
        EXPECT_LE(chunks[i - 1].start, chunks[i].start + 1e-9) << "chunk at " << chunks[i].offset;
}

void expectFileLayout(const Made& made, bool avc) {
    const MovieInfo& movie = made.movie;
    EXPECT_EQ(movie.ftyp.major, "isom");
    EXPECT_EQ(movie.ftyp.minor, 512u);
    auto brands = movie.ftyp.compatible;
    // The iso2 brand and, below, free boxes may be present or not; the order of what remains is
    // fixed.
    std::erase(brands, "iso2");
    EXPECT_EQ(brands, avc ? (std::vector<std::string>{"isom", "avc1", "mp41"})
                          : (std::vector<std::string>{"isom", "mp41"}));
    auto top = movie.topLevel;
    std::erase(top, "free");
    // The moov box must come before the media data, so a player can begin before it has the whole
    // file.
    EXPECT_EQ(top, (std::vector<std::string>{"ftyp", "moov", "mdat"}));
    EXPECT_EQ(movie.timescale, 57600u);
    // MP4 header times count from 1904 rather than 1970, hence the offset added to the Unix
    // seconds.
    const auto moment =
        static_cast<std::uint64_t>(exportMoment.time_since_epoch() / 1s) + mp4EpochOffset;
    EXPECT_EQ(movie.creationTime, moment);
    EXPECT_EQ(movie.modificationTime, moment);
    for (const TrackInfo& t : movie.tracks) {
        EXPECT_EQ(t.creationTime, moment);
        EXPECT_EQ(t.modificationTime, moment);
    }
    expectChunkLayout(made);
}

TEST(Mp4File, AvcWithAacAtTheirSettings) {
    const int fps = 30;
    const std::int64_t frames = 135; // 4.5 s
    // 216000 samples at 48 kHz last 4.5 s, the same as 135 frames at 30 fps.
    const Made made = make(VideoCodec::Avc, AudioCodec::Aac, {720, 1280}, fps, frames, 216000);
    expectFileLayout(made, true);

    const auto& video = stream(made, "video");
    EXPECT_EQ(video["codec_name"], "h264");
    EXPECT_EQ(video["profile"], "High");
    EXPECT_EQ(video["level"], 31);
    EXPECT_EQ(video["width"], 720);
    EXPECT_EQ(video["height"], 1280);
    EXPECT_EQ(video["nb_frames"], std::to_string(frames));
    EXPECT_EQ(video["r_frame_rate"], "30/1");
    // A key frame every two seconds: 60 frames at 30 fps. The sync sample table below lists the
    // same frames counted from 1.
    EXPECT_EQ(keyFramePackets(made), (std::vector<int>{0, 60, 120}));
    const TrackInfo& vide = track(made, "vide");
    EXPECT_EQ(vide.timescale, 30u);
    EXPECT_EQ(vide.sampleEntry, "avc1");
    EXPECT_EQ(vide.syncSamples, (std::vector<std::uint32_t>{1, 61, 121}));

    const auto& audio = stream(made, "audio");
    EXPECT_EQ(audio["codec_name"], "aac");
    EXPECT_EQ(audio["profile"], "LC");
    EXPECT_EQ(audio["sample_rate"], "48000");
    EXPECT_EQ(audio["channels"], 2);
    // The encoder's average rate, as measured from the file by ffprobe.
    EXPECT_NEAR(std::stod(audio["bit_rate"].get<std::string>()), 192000, 1920);
    // The priming delay is cut by the edit list: the tone starts at 0 and
    // lasts exactly its 4.5 s.
    EXPECT_EQ(audio["start_time"], "0.000000");
    const TrackInfo& soun = track(made, "soun");
    EXPECT_EQ(soun.timescale, 48000u);
    ASSERT_EQ(soun.edits.size(), 1u);
    EXPECT_EQ(soun.edits[0].mediaTime, 1024);
    // Edit durations use the movie's timescale, not the track's: 4.5 * 57600 = 259200.
    EXPECT_EQ(soun.edits[0].duration, 4.5 * 57600);
}

// The vpcC record's profile and level.
std::pair<int, int> vp9ProfileAndLevel(const TrackInfo& t) {
    const auto& bytes = t.sampleEntryBytes;
    const std::string tag = "vpcC";
    // The record is found by its four-letter type within the raw sample entry, so the boxes before
    // it need not be parsed.
    const auto at = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end());
    if (at == bytes.end()) throw std::runtime_error("no vpcC");
    const auto body = at + 4 + 4; // type, then version and flags
    return {body[0], body[1]};
}

TEST(Mp4File, Vp9WithOpusAtSixtyFrames) {
    // Picture and sound last equally long: 125 / 60 and 100000 / 48000 are both about 2.083 s.
    // That is just enough to reach the second key frame, at frame 120.
    const Made made = make(VideoCodec::Vp9, AudioCodec::Opus, {720, 720}, 60, 125, 100000);
    expectFileLayout(made, false);
    const auto& video = stream(made, "video");
    EXPECT_EQ(video["codec_name"], "vp9");
    EXPECT_EQ(video["profile"], "Profile 0");
    EXPECT_EQ(video["pix_fmt"], "yuv420p");
    EXPECT_EQ(video["nb_frames"], "125");
    EXPECT_EQ(video["r_frame_rate"], "60/1");
    EXPECT_EQ(keyFramePackets(made), (std::vector<int>{0, 120}));
    const TrackInfo& vide = track(made, "vide");
    EXPECT_EQ(vide.timescale, 60u);
    EXPECT_EQ(vide.sampleEntry, "vp09");
    EXPECT_EQ(vp9ProfileAndLevel(vide), (std::pair{0, 30}));

    const auto& audio = stream(made, "audio");
    EXPECT_EQ(audio["codec_name"], "opus");
    EXPECT_EQ(audio["sample_rate"], "48000");
    EXPECT_EQ(audio["channels"], 2);
    EXPECT_NEAR(std::stod(audio["bit_rate"].get<std::string>()), 130000, 13000);
    const TrackInfo& soun = track(made, "soun");
    EXPECT_EQ(soun.timescale, 48000u);
    ASSERT_EQ(soun.edits.size(), 1u);
    EXPECT_EQ(soun.edits[0].mediaTime, 312); // libopus's pre-skip at 48 kHz
}

TEST(Mp4File, OneFrameWithoutAudio) {
    const Made made = make(VideoCodec::Avc, std::nullopt, {1080, 1080}, 30, 1);
    expectFileLayout(made, true);
    ASSERT_EQ(made.movie.tracks.size(), 1u);
    const auto& video = stream(made, "video");
    EXPECT_EQ(video["nb_frames"], "1");
    // 1080 rounds up to 68 macroblocks, and 68 * 68 = 4624 is over the 3600 a frame may have at
    // level 3.1, so even a single frame needs 3.2.
    EXPECT_EQ(video["level"], 32);
    EXPECT_EQ(keyFramePackets(made), (std::vector<int>{0}));
}

// Every output size of the canvas presets carries its level in the file;
// at 60 fps the macroblock rate raises it.
TEST(Mp4File, LevelsOfEveryOutputSize) {
    // Width, height, frame rate and level times ten. For example 720x1280 is 45 * 80 = 3600
    // macroblocks: 108000 a second at 30 fps just fits level 3.1, while 60 fps doubles it to
    // 216000 and needs 3.2.
    const std::tuple<int, int, int, int> cases[] = {
        {720, 1280, 30, 31},  {1080, 1920, 60, 42}, {2160, 3840, 30, 51},
        {1280, 720, 60, 32},  {3840, 2160, 60, 52}, {720, 900, 30, 31},
        {1080, 1350, 60, 42}, {2160, 2700, 30, 51}, {2160, 2160, 60, 52},
    };
    for (const auto& [w, h, fps, level] : cases) {
        SCOPED_TRACE(::testing::Message() << w << "x" << h << "@" << fps);
        const Made made = make(VideoCodec::Avc, std::nullopt, {w, h}, fps, 2);
        const auto& video = stream(made, "video");
        EXPECT_EQ(video["width"], w);
        EXPECT_EQ(video["height"], h);
        EXPECT_EQ(video["profile"], "High");
        EXPECT_EQ(video["level"], level);
        EXPECT_EQ(video["r_frame_rate"], fmt::format("{}/1", fps));
        EXPECT_EQ(track(made, "vide").timescale, static_cast<unsigned>(fps));
    }
}

} // namespace
} // namespace ruvo::exporting
