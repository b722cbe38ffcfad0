#include "audio_output.h"
#include "echo_reference.h"
#include "media_error.h"
#include "voice_recorder.h"

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <thread>

using namespace ruvo;

namespace {

constexpr int kRate = VoiceRecorder::kSampleRate;

// Raw 16-bit mono samples of a 440 Hz tone at half scale, as SDL's
// file-backed capture driver reads them. It sounds in 400 ms bursts with
// 200 ms pauses, as speech comes: the noise suppressor rightly takes a
// tone that never stops for noise.
void writeTone(const std::filesystem::path& file, double seconds) {
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < int(seconds * kRate); ++i) {
        const bool sounding = i % (kRate * 6 / 10) < kRate * 4 / 10;
        const auto sample = int16_t(std::lround(
            sounding * 0.5 * 32767 * std::sin(2 * std::numbers::pi * 440 * i / kRate)));
        out.write(reinterpret_cast<const char*>(&sample), sizeof sample);
    }
}

QByteArray run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return process.readAllStandardOutput();
}

std::vector<float> decoded(const std::filesystem::path& file) {
    const QByteArray raw = run("ffmpeg", {"-v", "error", "-i", QString::fromStdString(file.string()),
                                          "-f", "f32le", "-ac", "1", "-ar", "48000", "-"});
    std::vector<float> samples(std::size_t(raw.size()) / sizeof(float));
    std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
    return samples;
}

// The strength of one frequency in a stretch of samples (Goertzel).
double strength(const std::vector<float>& s, std::size_t from, std::size_t count, double hz) {
    const double w = 2 * std::numbers::pi * hz / kRate;
    double a = 0, b = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        const double c = s[i] + 2 * std::cos(w) * a - b;
        b = a;
        a = c;
    }
    return std::sqrt(a * a + b * b - 2 * std::cos(w) * a * b) / double(count);
}

struct Driver {
    Driver(const char* driver, const std::string& input) {
        setenv("SDL_AUDIODRIVER", driver, 1);
        setenv("SDL_DISKAUDIOFILEIN", input.c_str(), 1);
    }
    ~Driver() {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILEIN");
    }
};

} // namespace

TEST(VoiceRecorder, RecordsTheMicrophoneAsOpusInWebm) {
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    writeTone(folder / "tone.raw", 5);
    Driver driver("disk", (folder / "tone.raw").string());
    const auto file = folder / "Voz 14:05.webm";

    VoiceRecorder recorder(file);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const auto take = recorder.stop();
    ASSERT_TRUE(take);
    EXPECT_EQ(take->file, file);
    EXPECT_GT(take->duration, 1.2 * kSecond);
    EXPECT_LT(take->duration, 2.5 * kSecond);

    const QByteArray probe =
        run("ffprobe", {"-v", "error", "-show_entries", "format=format_name:stream=codec_name", "-of",
                        "default=nw=1", QString::fromStdString(file.string())});
    EXPECT_TRUE(probe.contains("codec_name=opus")) << probe.toStdString();
    EXPECT_TRUE(probe.contains("webm")) << probe.toStdString();

    const std::vector<float> sound = decoded(file);
    const double seconds = double(sound.size()) / kRate;
    EXPECT_NEAR(seconds, take->duration / kSecond, 0.03);
    // In the loudest 100 ms of the second half the tone is there, near its
    // own level (RMS 0.354), and nothing much else is.
    ASSERT_GT(sound.size(), std::size_t(kRate));
    const std::size_t count = kRate / 10;
    std::size_t loudest = 0;
    double loudestRms = 0;
    for (std::size_t from = sound.size() / 2; from + count <= sound.size(); from += count / 4) {
        double power = 0;
        for (std::size_t i = from; i < from + count; ++i) power += sound[i] * sound[i];
        if (const double rms = std::sqrt(power / double(count)); rms > loudestRms)
            loudestRms = rms, loudest = from;
    }
    EXPECT_GT(loudestRms, 0.25);
    EXPECT_GT(strength(sound, loudest, count, 440), 10 * strength(sound, loudest, count, 1000));
}

TEST(VoiceRecorder, AMissingMicrophoneIsAnErrorWithThePlatformsMessage) {
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    const auto file = folder / "take.webm";
    for (const char* driver : {"disk", "no-such-driver"}) {
        Driver missing(driver, (folder / "no-microphone.raw").string());
        try {
            VoiceRecorder recorder(file);
            ADD_FAILURE() << driver << " opened";
        } catch (const MediaError& error) {
            EXPECT_FALSE(std::string(error.what()).empty()) << driver;
        }
        EXPECT_FALSE(std::filesystem::exists(file)) << driver;
    }
}

namespace {

// What the preview plays and what the microphone hears of it: noise in
// 300 ms bursts (as speech comes), at 0.3 peak, heard 12 ms later at half
// strength, between which the speaker's quiet 440 Hz voice sounds at 0.1.
struct EchoScene {
    static constexpr int kPeriod = kRate * 6 / 10;
    std::vector<int16_t> farEnd, microphone;
    explicit EchoScene(double seconds) {
        const int count = int(seconds * kRate);
        const int delay = kRate * 12 / 1000;
        std::mt19937 random(7);
        std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
        farEnd.resize(std::size_t(count));
        microphone.resize(std::size_t(count));
        for (int i = 0; i < count; ++i) {
            farEnd[std::size_t(i)] = int16_t(std::lround(playing(i) * noise(random) * 32767));
            const double voice =
                speaking(i) * 0.1 * std::sin(2 * std::numbers::pi * 440 * i / kRate);
            const double echo = i >= delay ? 0.5 * farEnd[std::size_t(i - delay)] / 32767.0 : 0;
            microphone[std::size_t(i)] = int16_t(std::lround((voice + echo) * 32767));
        }
    }
    static bool playing(int i) { return i % kPeriod >= kPeriod / 2; }
    static bool speaking(int i) { return !playing(i); }
    // The RMS of the take over the stretches, from `from`, where `when`
    // holds, leaving 30 ms at each edge for the echo's tail and the codec.
    static double rms(const std::vector<float>& take, std::size_t from, bool (*when)(int)) {
        const int edge = kRate * 3 / 100;
        double power = 0;
        std::size_t count = 0;
        for (std::size_t i = from; i < take.size(); ++i) {
            const int at = int(i);
            if (!when(at) || !when(at - edge) || !when(at + edge)) continue;
            power += double(take[i]) * take[i];
            ++count;
        }
        return std::sqrt(power / double(count));
    }
};

} // namespace

TEST(VoiceEncoder, CancelsTheEchoOfWhatThePreviewPlays) {
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    const EchoScene scene(10);
    struct Take {
        const char* name;
        bool withReference;
        std::vector<float> sound;
    };
    Take takes[] = {{"without.webm", false, {}}, {"with.webm", true, {}}};
    for (Take& take : takes) {
        VoiceEncoder encoder(folder / take.name, true);
        // In the pieces the microphone gives.
        for (std::size_t at = 0; at < scene.microphone.size(); at += 1024) {
            const std::size_t count = std::min<std::size_t>(1024, scene.microphone.size() - at);
            encoder.add(scene.microphone.data() + at, count,
                        take.withReference ? scene.farEnd.data() + at : nullptr);
        }
        encoder.finish();
        take.sound = decoded(folder / take.name);
        ASSERT_NEAR(double(take.sound.size()), double(scene.microphone.size()), kRate / 50);
    }
    // Once the canceller has learnt the echo's path (the last 5 s).
    const std::size_t settled = 5 * kRate;
    const double echoWithout = EchoScene::rms(takes[0].sound, settled, EchoScene::playing);
    const double echoWith = EchoScene::rms(takes[1].sound, settled, EchoScene::playing);
    const double voiceWithout = EchoScene::rms(takes[0].sound, settled, EchoScene::speaking);
    const double voiceWith = EchoScene::rms(takes[1].sound, settled, EchoScene::speaking);
    std::printf("echo RMS %.4f without the reference, %.4f with it (%.1f dB); voice RMS %.4f, %.4f\n",
                echoWithout, echoWith, 20 * std::log10(echoWithout / echoWith), voiceWithout,
                voiceWith);
    EXPECT_GT(echoWithout, 0.05); // the echo is there when nothing cancels it
    EXPECT_LT(echoWith, echoWithout / 10); // at least 20 dB less
    EXPECT_GT(voiceWith, 0.6 * 0.0707);      // the voice (RMS 0.0707) stays
}

TEST(AudioOutput, CopiesWhatItPlaysIntoItsTap) {
    auto tap = std::make_shared<OutputTap>(48000, 2);
    AudioOutput output(48000, 2, tap);
    auto chunk = std::make_shared<AudioChunk>();
    chunk->sampleRate = 48000;
    chunk->buffer = {std::vector<float>(kRate * 3 / 10, 0.25f), std::vector<float>(kRate * 3 / 10, 0.75f)};
    chunk->duration = 0.3;
    const double when = output.clock() + 0.1;
    output.start(BufferPlayer{chunk, 1, when, 0, when + 1}, std::make_shared<GainParam>());
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    std::vector<float> played(tap->samples.available());
    tap->samples.read(played.data(), played.size());
    int sounding = 0, silent = 0, other = 0;
    for (std::size_t i = 0; i + 1 < played.size(); i += 2) {
        if (played[i] == 0.25f && played[i + 1] == 0.75f)
            ++sounding;
        else if (played[i] == 0 && played[i + 1] == 0)
            ++silent;
        else
            ++other;
    }
    EXPECT_NEAR(sounding, kRate * 3 / 10, 2);
    EXPECT_GT(silent, kRate / 10);
    EXPECT_LE(other, 2);
}

TEST(EchoReference, DownmixesAndResamplesTheTapAndIsSilentWhenItRunsDry) {
    struct Case {
        int tapRate;
        int channels;
    };
    for (const Case c : {Case{48000, 2}, Case{44100, 2}, Case{48000, 1}, Case{96000, 6}}) {
        auto tap = std::make_shared<OutputTap>(c.tapRate, c.channels);
        tap->samples.write(std::vector<float>(100, 1.0f).data(), 100); // before: dropped
        EchoReference reference(tap, kRate);
        // A tenth of a second of channels summing to 0.6, then nothing.
        std::vector<float> frames;
        for (int i = 0; i < c.tapRate / 10; ++i)
            for (int ch = 0; ch < c.channels; ++ch)
                frames.push_back(ch % 2 ? 0.8f : 0.4f);
        if (c.channels % 2) frames.assign(frames.size(), 0.6f);
        tap->samples.write(frames.data(), frames.size());
        std::vector<int16_t> far(std::size_t(kRate) / 5);
        reference.take(far.data(), far.size());
        const auto level = int16_t(std::lround(0.6 * 32767));
        const std::size_t tenth = kRate / 10;
        for (std::size_t i = 2; i + 2 < tenth; ++i)
            ASSERT_NEAR(far[i], level, 2) << c.tapRate << " " << c.channels << " at " << i;
        for (std::size_t i = tenth + 2; i < far.size(); ++i)
            ASSERT_EQ(far[i], 0) << c.tapRate << " " << c.channels << " at " << i;
    }
}
