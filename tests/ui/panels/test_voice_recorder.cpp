/*
 * Tests VoiceRecorder with SDL's file-backed capture in place of a microphone. One test feeds it a
 * tone in bursts, records in real time and reads the finished file back through ffprobe and
 * ffmpeg, which must be installed as programs, to check format, length, level and pitch. The other
 * checks that opening fails with a MediaError and leaves no file behind. Both set the SDL
 * environment through Driver before they build the recorder.
 */
#include "media_error.h"
#include "voice_recorder.h"

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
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
        // At 48000 samples a second the cycle is 28800 samples long and the first 19200 of it
        // sound.
        const bool sounding = i % (kRate * 6 / 10) < kRate * 4 / 10;
        // In a pause the bool counts as 0 and gives silent samples. The peak is half of full
        // scale, so the level within a burst is 0.5 / sqrt(2), about 0.354.
        const auto sample = int16_t(std::lround(
            sounding * 0.5 * 32767 * std::sin(2 * std::numbers::pi * 440 * i / kRate)));
        out.write(reinterpret_cast<const char*>(&sample), sizeof sample);
    }
}

// Reports no error: a program that is missing or takes longer than 30 s leaves little or no
// output, and the callers' checks fail on that.
QByteArray run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return process.readAllStandardOutput();
}

std::vector<float> decoded(const std::filesystem::path& file) {
    const QByteArray raw = run("ffmpeg", {"-v", "error", "-i", QString::fromStdString(file.string()),
                                          "-f", "f32le", "-ac", "1", "-ar", "48000", "-"});
    // Rounds down to whole floats, so a cut-off last sample is dropped. The bytes are copied
    // instead of cast because a byte array need not be aligned for float.
    std::vector<float> samples(std::size_t(raw.size()) / sizeof(float));
    std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
    return samples;
}

// The strength of one frequency in a stretch of samples (Goertzel).
double strength(const std::vector<float>& s, std::size_t from, std::size_t count, double hz) {
    const double w = 2 * std::numbers::pi * hz / kRate;
    double a = 0, b = 0;
    // a is the newest state and b the one before it. Dividing by count at the end makes stretches
    // of different length comparable: a steady sine of amplitude 0.5 gives about 0.25. The stretch
    // must lie within the samples, as nothing here checks it.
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

    // The constructor already starts the recording, so the sleep below is what gets recorded.
    VoiceRecorder recorder(file);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const auto take = recorder.stop();
    ASSERT_TRUE(take);
    EXPECT_EQ(take->file, file);
    // The bounds are wide around the 1.5 s of sleep, as opening the device and a busy machine both
    // shift the real length.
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
    // Windows of 4800 samples move on by 1200, or 25 ms. The take is longer than 1.2 s, so its
    // second half covers a whole 600 ms cycle and holds at least 200 ms of unbroken tone, room
    // enough for one full window.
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
        // The two drivers fail for different reasons: "disk" exists but its input file was not
        // created, while the other is no driver at all.
        Driver missing(driver, (folder / "no-microphone.raw").string());
        try {
            VoiceRecorder recorder(file);
            // Reached only if the constructor did not throw.
            ADD_FAILURE() << driver << " opened";
        } catch (const MediaError& error) {
            EXPECT_FALSE(std::string(error.what()).empty()) << driver;
        }
        EXPECT_FALSE(std::filesystem::exists(file)) << driver;
    }
}
