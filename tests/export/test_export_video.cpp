// Whole projects exported by the real pipeline: real media files opened
// from a project's storage, real decoding, drawing and encoding, and the
// files read back by ffprobe and decoded by ffmpeg.

#include "desktop_project_store.h"
#include "export_fixtures.h"
#include "export_video.h"
#include "factories.h"
#include "media_sources.h"
#include "temp_folder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ruvo::exporting {
namespace {

using namespace fixtures;
namespace fs = std::filesystem;

fs::path mediaFixture(const std::string& name) {
    return fs::path(RUVO_MEDIA_FIXTURES) / name;
}

// The outcome of one run. A run that ends by itself fills result or failure; if the time limit
// strikes first, both stay empty. The progress values are kept in the order they arrived.
struct Finished {
    std::optional<ExportResult> result;
    std::optional<ExportFailure> failure;
    std::vector<double> progress;
};

// Builds a project in a temporary store and exports it for real. A test adds media records, places
// items that refer to them, calls run and reads the file back through written. Whoever replaces
// m_project must do so before addMedia, because both the stored file and its record belong to the
// current project.
class ExportVideoTest : public ::testing::Test {
  protected:
    // A stored media record of the project, copied from a fixture.
    MediaAsset addMedia(const std::string& kind, const std::string& fixtureName, Micros duration) {
        MediaAsset media;
        media.id = newId();
        media.kind = kind;
        media.path = "media/" + fixtureName;
        media.durationUs = duration;
        const fs::path target = m_data / "projects" / m_project.id / media.path;
        fs::create_directories(target.parent_path());
        // Overwriting allows the same fixture to be added twice to one project: the two records
        // get their own ids and share one stored file.
        fs::copy_file(mediaFixture(fixtureName), target, fs::copy_options::overwrite_existing);
        m_project.media.write().emplace_back(media.id, media);
        return media;
    }

    // Finds the first track of a kind or appends a new one. It returns an index, not a reference,
    // because appending may move the tracks in memory.
    std::size_t track(const std::string& kind) {
        for (std::size_t i = 0; i < m_project.tracks.size(); ++i)
            if (m_project.tracks[i]->kind == kind) return i;
        m_project.tracks.push_back(createTrack(kind));
        return m_project.tracks.size() - 1;
    }

    MediaItem& place(const std::string& kind, const MediaAsset& media, Micros start,
                     Micros duration) {
        MediaItem item = createMediaItem(media);
        item.start = start;
        item.duration = duration;
        auto& items = m_project.tracks[track(kind)].write().items;
        items.push_back(Item{item});
        // The reference points into the track's item list, so it may dangle once another item is
        // added there. Callers finish their changes to one item before they place the next on the
        // same track.
        return std::get<MediaItem>(items.back().write());
    }

    void placeText(Micros start, Micros duration) {
        m_project.tracks[track("text")].write().items.push_back(
            Item{createTextItem("Hola", start, duration)});
    }

    // Runs an export to its end; cancelWhen may trigger the token from a
    // progress report.
    Finished run(int shortSide, int fps, EncodeSupport support = {},
                 std::function<bool(double)> cancelWhen = {}) {
        Finished finished;
        QEventLoop loop;
        // The token is shared by the exporter, the progress callback and this function, so setting
        // it in one place is seen in the others.
        auto token = std::make_shared<std::atomic<bool>>(false);
        ExportOptions options{shortSide, fps, token,
                              [&](double p) {
                                  finished.progress.push_back(p);
                                  // The token is set from inside a report, so the cancellation
                                  // falls at a known point of the run, not at a moment that
                                  // depends on the machine's speed.
                                  if (cancelWhen && cancelWhen(p)) token->store(true);
                              },
                              m_evenLoudness};
        exportVideo(
            m_sources, m_project, std::move(options),
            [&](ExportResult result) {
                finished.result = std::move(result);
                loop.quit();
            },
            [&](ExportFailure failure) {
                finished.failure = std::move(failure);
                loop.quit();
            },
            std::move(support));
        // Set after the export was started but before the event loop runs, so the cancellation
        // comes before the first progress report.
        if (m_cancelAtOnce) token->store(true);
        QTimer::singleShot(180000, &loop, &QEventLoop::quit);
        loop.exec();
        // An EXPECT is needed here: the ASSERT macros return without a value, which a function
        // returning Finished does not allow.
        EXPECT_TRUE(finished.result || finished.failure) << "the run never ended";
        return finished;
    }

    // Each call writes the same out.mp4, so a path from an earlier call shows the newest export
    // afterwards. Tests finish reading one file before they write the next.
    fs::path written(const ExportResult& result) {
        const fs::path file = m_out.path() / "out.mp4";
        writeBytes(file, result.bytes->contiguous());
        return file;
    }

    TempFolder m_temp;
    TempFolder m_out;
    // The members are initialised in the order they are declared: the path needs the temporary
    // folder, the store needs the path and the sources need the store. Reordering them would use
    // members that do not exist yet.
    fs::path m_data = fs::canonical(m_temp.path());
    DesktopProjectStore m_store{host::FileService({m_data}, {m_data}), m_data};
    MediaSources m_sources{m_store};
    Project m_project = createProject("Prueba", "9:16");
    bool m_cancelAtOnce = false;
    // Off by default, so the level checks of the other tests measure the plain mix.
    bool m_evenLoudness = false;
};

// Returns a pointer into the given document, or null if there is no stream of that type. The
// document must outlive the pointer, so a temporary probe may only be used within the same
// expression.
const nlohmann::json* streamOf(const nlohmann::json& probed, const std::string& type) {
    for (const auto& s : probed["streams"])
        if (s["codec_type"] == type) return &s;
    return nullptr;
}

// Gives the positions of key frames counted among video packets only. Packets in the order video
// key, audio, video, video key give {0, 2}, since the audio packet does not advance the index.
std::vector<int> videoKeyFrames(const nlohmann::json& probed) {
    std::vector<int> keys;
    int index = 0;
    for (const auto& packet : probed["packets"]) {
        if (packet["codec_type"] != "video") continue;
        if (packet["flags"].get<std::string>().find('K') != std::string::npos)
            keys.push_back(index);
        ++index;
    }
    return keys;
}

// Gives the largest absolute sample in [from, to). The sound is interleaved stereo, so second t
// starts at index 2 * 48000 * t. An end past the data is clamped, and an empty range gives 0,
// which a test for silence would accept.
float peak(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    float level = 0;
    for (std::size_t i = from; i < std::min(to, samples.size()); ++i)
        level = std::max(level, std::abs(samples[i]));
    return level;
}

// The margin of 24 per channel lets black that encoding has shifted slightly still count: (16, 16,
// 16) is black, (24, 0, 0) is not.
bool isBlack(QRgb pixel) {
    return qRed(pixel) < 24 && qGreen(pixel) < 24 && qBlue(pixel) < 24;
}

TEST_F(ExportVideoTest, ClipsAnImageAndATextWithTheirSound) {
    const MediaAsset clip = addMedia("video", "clip_h264.mp4", 6 * kSecond);
    const MediaAsset photo = addMedia("image", "photo.jpg", 0);
    addMedia("audio", "tone.wav", 2 * kSecond); // in the table, used by nothing
    MediaItem& first = place("main", clip, 0, 2 * kSecond);
    // Set before the photo goes onto the same track, since adding an item there may invalidate
    // this reference.
    first.transitionOut = TimedLook{"dissolve", 500'000, {}};
    place("main", photo, 2 * kSecond, kSecond);
    placeText(0, 3 * kSecond);
    // Its record is missing from the table: not drawn, not an error.
    MediaItem& orphan = place("overlay", clip, 0, kSecond);
    // The item was made from a valid record and only then pointed at an unknown id, so the missing
    // record is the one thing wrong with it.
    orphan.mediaId = "missing";

    const Finished finished = run(720, 30);
    ASSERT_TRUE(finished.result) << finished.failure->message.toStdString();
    const ExportResult& result = *finished.result;
    EXPECT_EQ(result.width, 720);
    EXPECT_EQ(result.height, 1280);
    EXPECT_EQ(result.videoCodec, VideoCodec::Avc);
    EXPECT_EQ(result.audioCodec, AudioCodec::Aac);

    const fs::path file = written(result);
    EXPECT_EQ(decodeErrors(file), "");
    const nlohmann::json probed = probe(file);
    const nlohmann::json* video = streamOf(probed, "video");
    ASSERT_TRUE(video);
    EXPECT_EQ((*video)["codec_name"], "h264");
    EXPECT_EQ((*video)["profile"], "High");
    EXPECT_EQ((*video)["level"], 31);
    EXPECT_EQ((*video)["width"], 720);
    EXPECT_EQ((*video)["height"], 1280);
    EXPECT_EQ((*video)["r_frame_rate"], "30/1");
    // Key frames come every 60 frames, two seconds at 30 fps. The project ends with the photo at 3
    // s, which gives 90 frames and key frames at 0 and 60.
    EXPECT_EQ(videoKeyFrames(probed), (std::vector<int>{0, 60}));
    EXPECT_EQ((*video)["nb_frames"], "90");
    const nlohmann::json* audio = streamOf(probed, "audio");
    ASSERT_TRUE(audio);
    EXPECT_EQ((*audio)["codec_name"], "aac");
    EXPECT_EQ((*audio)["sample_rate"], "48000");
    EXPECT_EQ((*audio)["channels"], 2);

    // The clip's tone for its 2 s, then the photo's silence.
    const std::vector<float> sound = decodedAudio(file);
    // Half the sample count is the length per channel. The tolerance of 1024 is one AAC frame,
    // because the encoder works in whole frames.
    EXPECT_NEAR(static_cast<double>(sound.size()) / 2, 3 * 48000.0, 1024);
    // The indexes 48000 to 96000 cover 0.5 s to 1 s, well inside the clip.
    EXPECT_GT(peak(sound, 2 * 48000 / 2, 2 * 48000), 0.05f);
    // The window starts at 2.1 s. The first 0.1 s after the cut is left out, so that a trace of
    // the tone spread by the encoder does not count.
    EXPECT_LT(peak(sound, 2 * (2 * 48000 + 4800), 2 * 3 * 48000), 0.01f);

    // The clip is drawn from its decoded frames, the photo from its picture.
    for (const double at : {0.5, 2.8}) {
        const QImage frame = decodedFrame(file, at);
        ASSERT_FALSE(frame.isNull());
        EXPECT_FALSE(isBlack(frame.pixel(frame.width() / 2, frame.height() / 2))) << at;
    }

    // 0.05 once the audio is done, then every fifth frame, then 1.
    std::vector<double> expected{0.05};
    // Frame 0 reports 0.05 again, so the first two values are equal. The last frame reported is
    // 85, at about 0.928; with the final 1 that makes 20 values.
    for (int n = 0; n < 90; n += 5)
        expected.push_back(0.05 + n / 90.0 * 0.93);
    expected.push_back(1);
    ASSERT_EQ(finished.progress.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(finished.progress[i], expected[i], 1e-12) << i;
}

TEST_F(ExportVideoTest, OutputSizesFrameRatesAndFrameCounts) {
    struct Case {
        const char* aspect;
        int shortSide;
        int fps;
        Micros duration;
        int width, height, level, frames;
    };
    // The short side fixes the smaller dimension and the aspect gives the other: 4:5 at 2160 is
    // 2160 by 2700. Frame counts round up: 200,000 µs at 30 fps are 6 frames, and a project of 1
    // µs still gets one. The level grows with picture size and frame rate.
    const Case cases[] = {
        {"9:16", 2160, 30, 200'000, 2160, 3840, 51, 6},
        {"16:9", 720, 60, 200'000, 1280, 720, 32, 12},
        {"1:1", 1080, 30, 200'000, 1080, 1080, 32, 6},
        {"4:5", 2160, 60, 100'000, 2160, 2700, 52, 6},
        {"9:16", 720, 30, 1, 720, 1280, 31, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} at {} and {} fps", c.aspect, c.shortSide, c.fps));
        // A fresh project for each case keeps the text of the previous one from lengthening it.
        // Text needs no media file and brings no sound, hence the missing audio codec.
        m_project = createProject("Tamaños", c.aspect);
        placeText(0, c.duration);
        const Finished finished = run(c.shortSide, c.fps);
        ASSERT_TRUE(finished.result) << finished.failure->message.toStdString();
        EXPECT_FALSE(finished.result->audioCodec);
        const fs::path file = written(*finished.result);
        EXPECT_EQ(decodeErrors(file), "");
        const nlohmann::json probed = probe(file);
        const nlohmann::json* video = streamOf(probed, "video");
        ASSERT_TRUE(video);
        EXPECT_FALSE(streamOf(probed, "audio"));
        EXPECT_EQ((*video)["width"], c.width);
        EXPECT_EQ((*video)["height"], c.height);
        EXPECT_EQ((*video)["level"], c.level);
        EXPECT_EQ((*video)["r_frame_rate"], fmt::format("{}/1", c.fps));
        EXPECT_EQ((*video)["nb_frames"], std::to_string(c.frames));
    }
}

TEST_F(ExportVideoTest, WhatGivesTheFileAnAudioTrack) {
    struct Case {
        const char* name;
        const char* fixtureName;
        bool mutedTrack;
        double volume;
        bool frozen;
        bool audioTrack;
    };
    // The last case shows that the track depends on the clip and its settings, not on the samples:
    // a frozen clip that has sound gets an audio track, though what it holds is silence.
    const Case cases[] = {
        {"a muted track", "clip_h264.mp4", true, 1, false, false},
        {"volume 0", "clip_h264.mp4", false, 0, false, false},
        {"a video without sound", "silent.mp4", false, 1, false, false},
        {"a frozen clip with sound", "clip_h264.mp4", false, 1, true, true},
    };
    // Evening the loudness changes none of it; silence stays silent.
    for (const bool even : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(fmt::format("{}, even loudness {}", c.name, even));
            m_evenLoudness = even;
            m_project = createProject("Audio", "1:1");
            const MediaAsset media = addMedia("video", c.fixtureName, 400'000);
            MediaItem& item = place("main", media, 0, 400'000);
            item.volume = c.volume;
            if (c.frozen) item.freeze = true;
            m_project.tracks[track("main")].write().muted = c.mutedTrack;
            const Finished finished = run(720, 30);
            ASSERT_TRUE(finished.result) << finished.failure->message.toStdString();
            EXPECT_EQ(finished.result->audioCodec.has_value(), c.audioTrack);
            const fs::path file = written(*finished.result);
            EXPECT_EQ(streamOf(probe(file), "audio") != nullptr, c.audioTrack);
            if (c.audioTrack) {
                const std::vector<float> sound = decodedAudio(file);
                EXPECT_FALSE(sound.empty());
                // Not compared with zero, because decoded AAC may leave tiny values where the
                // input was silent.
                EXPECT_LT(peak(sound, 0, sound.size()), 1e-4f);
            }
        }
}

TEST_F(ExportVideoTest, EvenLoudnessBringsQuietLoudAndMixedProjectsToTheNetworksLevel) {
    struct Clip {
        const char* lane;
        const char* fixtureName;
        Micros start;
        double volume;
    };
    struct Case {
        const char* name;
        std::vector<Clip> clips;
    };
    // In the mixed case two sounds overlap from 0 to 4 s and a louder one follows from 4 to 8 s,
    // so one level has to be found for the whole project, not for each clip.
    const Case cases[] = {
        {"quiet", {{"audio", "quiet.wav", 0, 1}}},
        {"loud", {{"audio", "loud.wav", 0, 1}}},
        {"peaks far above the loudness", {{"audio", "clicks.wav", 0, 1}}},
        {"mixed",
         {{"main", "clip_h264.mp4", 0, 0.3},
          {"audio", "clicks.wav", 0, 1},
          {"audio", "loud.wav", 4 * kSecond, 1.5}}},
    };
    m_evenLoudness = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_project = createProject("Volumen", "1:1");
        for (const Clip& clip : c.clips) {
            // The lane is a C string; turning one side into std::string compares the text instead
            // of two pointers.
            const MediaAsset media = addMedia(clip.lane == std::string("main") ? "video" : "audio",
                                              clip.fixtureName, 4 * kSecond);
            place(clip.lane, media, clip.start, 4 * kSecond).volume = clip.volume;
        }
        const Finished finished = run(720, 30);
        ASSERT_TRUE(finished.result) << finished.failure->message.toStdString();
        const MeasuredLoudness measured = measuredLoudness(written(*finished.result));
        // Both limits hold together. They lie 13 dB apart, so a sound whose peaks stand further
        // than that above its loudness cannot meet them by a change of volume alone.
        EXPECT_NEAR(measured.integrated, -14.0, 0.5);
        EXPECT_LE(measured.truePeak, -1.0);
    }
}

// A project made before the sound controls existed, exported with the
// switch off, gives the very audio packets it gave then: the digest was
// taken from the program of that time (FFmpeg 5.1's AAC encoder).
TEST_F(ExportVideoTest, ASwitchedOffExportOfAnOldProjectSoundsExactlyAsBefore) {
    m_project = createProject("Antes", "1:1");
    MediaItem& video =
        place("main", addMedia("video", "clip_h264.mp4", 2 * kSecond), 0, 2 * kSecond);
    // Volume, fades and speed are set away from their defaults, so a change in how any of them is
    // computed alters the digest.
    video.volume = 0.8;
    video.fadeIn = 500'000;
    MediaItem& tone = place("audio", addMedia("audio", "tone.wav", 2 * kSecond), 500'000, kSecond);
    tone.speed.rate = 2;
    tone.fadeOut = 300'000;
    const Finished finished = run(720, 30);
    ASSERT_TRUE(finished.result) << finished.failure->message.toStdString();
    // The digest covers encoded packets, not decoded sound. A different encoder can change it even
    // if the mix is the same, so a mismatch alone does not prove that the mix changed.
    EXPECT_EQ(audioPacketsDigest(written(*finished.result)),
              "MD5=0dd15e77dd727dccbdffdf14ce4121c0");
}

TEST_F(ExportVideoTest, FallsBackToVp9WhereAvcIsRefusedAndFailsWhereBothAre) {
    placeText(0, 200'000);
    EncodeSupport noAvc;
    noAvc.video = [](VideoCodec codec, int w, int h) {
        // Only AVC is refused; other codecs get the real answer, so the fallback still depends on
        // what this machine can encode.
        return codec != VideoCodec::Avc && canEncodeVideo(codec, w, h);
    };
    const Finished vp9 = run(720, 30, noAvc);
    ASSERT_TRUE(vp9.result) << vp9.failure->message.toStdString();
    EXPECT_EQ(vp9.result->videoCodec, VideoCodec::Vp9);
    const fs::path file = written(*vp9.result);
    EXPECT_EQ(decodeErrors(file), "");
    EXPECT_EQ((*streamOf(probe(file), "video"))["codec_name"], "vp9");

    EncodeSupport nothing;
    nothing.video = [](VideoCodec, int, int) { return false; };
    const Finished refused = run(720, 30, nothing);
    ASSERT_TRUE(refused.failure);
    EXPECT_FALSE(refused.failure->cancelled());
    // The message names the full output size, 720×1280, not just the short side that was asked
    // for.
    EXPECT_EQ(refused.failure->message,
              "Este equipo no puede codificar video a 720×1280. Prueba una resolución menor.");
    // The refusal comes before the first report, which is sent once the audio is done. An
    // unsupported size therefore does not cost the user a mixdown.
    EXPECT_TRUE(refused.progress.empty());
}

TEST_F(ExportVideoTest, FailsOnAnEmptyProjectAndOnMediaThatCannotBeOpened) {
    const Finished empty = run(1080, 30);
    ASSERT_TRUE(empty.failure);
    EXPECT_EQ(empty.failure->message, "El proyecto está vacío.");

    const MediaAsset clip = addMedia("video", "clip_h264.mp4", 6 * kSecond);
    place("main", clip, 0, kSecond);
    // Removed after the item was placed, so the record and the item remain valid and only the file
    // is gone.
    fs::remove(m_data / "projects" / m_project.id / clip.path);
    const Finished missing = run(1080, 30);
    ASSERT_TRUE(missing.failure);
    EXPECT_FALSE(missing.failure->cancelled());
    // The message gives the bare file name, without the "media/" folder that the record's path
    // carries.
    EXPECT_EQ(missing.failure->message, "No se encontró el archivo clip_h264.mp4");
    EXPECT_TRUE(missing.progress.empty());
}

TEST_F(ExportVideoTest, CancelsDuringTheFramesTheMixdownAndWhenTheProgramQuits) {
    const MediaAsset clip = addMedia("video", "clip_h264.mp4", 6 * kSecond);
    place("main", clip, 0, 3 * kSecond);

    // With 90 frames and a report every fifth, the first value above 0.3 comes at frame 25: 0.05 +
    // 25 / 90 * 0.93 is about 0.308. The cancellation thus falls among the frames, after the
    // audio.
    const Finished frames = run(720, 30, {}, [](double p) { return p > 0.3; });
    ASSERT_TRUE(frames.failure);
    EXPECT_TRUE(frames.failure->cancelled());
    EXPECT_EQ(frames.failure->message, "Cancelado");
    EXPECT_FALSE(frames.result);
    EXPECT_LT(frames.progress.back(), 1.0);

    // A run still going when the program quits is cancelled, so that it
    // ends before the application is torn down.
    const Finished quitting = run(720, 30, {}, [](double) {
        // The signal is private to Qt, so it is invoked by name instead of emitted. The
        // application does not really quit, and since the callback returns false, the cancellation
        // has to come from the exporter itself.
        QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit");
        return false;
    });
    ASSERT_TRUE(quitting.failure);
    EXPECT_TRUE(quitting.failure->cancelled());

    // Set last, because it stays on for any later run of this test.
    m_cancelAtOnce = true;
    const Finished mixing = run(720, 30);
    ASSERT_TRUE(mixing.failure);
    EXPECT_TRUE(mixing.failure->cancelled());
    EXPECT_TRUE(mixing.progress.empty());
}

TEST_F(ExportVideoTest, QuittingDuringALongExportEndsPromptly) {
    const MediaAsset clip = addMedia("video", "clip_h264.mp4", 6 * kSecond);
    // Ten clips of 6 s make 1800 frames at 1080, long enough that the run cannot be nearly over
    // when the quit arrives.
    for (int i = 0; i < 10; ++i)
        place("main", clip, i * 6 * kSecond, 6 * kSecond);
    QElapsedTimer sinceQuit;
    const Finished quitting = run(1080, 30, {}, [&](double p) {
        // Frames start at 0.05, so 0.06 means drawing is under way: the first report above it is
        // frame 20, at about 0.0603. The isValid check lets only that report start the clock and
        // send the signal; later ones would restart the measurement.
        if (p > 0.06 && !sinceQuit.isValid()) {
            sinceQuit.start();
            QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit");
        }
        return false;
    });
    ASSERT_TRUE(sinceQuit.isValid());
    ASSERT_TRUE(quitting.failure);
    EXPECT_TRUE(quitting.failure->cancelled());
    // The worker is free again as soon as the failure is reported: the
    // program's pool, which it waits for on its way out, holds nothing of it.
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(1000));
    // Read after the wait for the pool, so the limit covers both the cancellation and the release
    // of the worker.
    EXPECT_LT(sinceQuit.elapsed(), 1500);
    EXPECT_LT(quitting.progress.back(), 0.5);
}

} // namespace
} // namespace ruvo::exporting
