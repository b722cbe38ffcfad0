/*
 * Runs ffmpeg to make small media files in a temporary directory, computes peaks from them, and
 * checks their values, their stored form and the error for media without sound. Each test owns its
 * directory, which is deleted with everything in it when the test ends.
 */
#include "fixtures.h"
#include "waveform_peaks.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace ruvo {
namespace {

// One second of silence, then one second of a tone at half of full scale.
std::filesystem::path halfSilentTone(const QTemporaryDir& dir, const std::string& name) {
    const auto file = std::filesystem::path(dir.path().toStdString()) / name;
    // The commas inside the expression are escaped because ffmpeg would otherwise read them as
    // separators between filters.
    EXPECT_TRUE(runFfmpeg("-f lavfi -i \"aevalsrc=if(gte(t\\,1)\\,0.5*sin(2*PI*441*t)\\,0):d=2:s=44100\" " +
                          file.string()));
    return file;
}

TEST(WaveformPeaks, TwoHundredPeaksPerSecondOfTheDecodedSound) {
    QTemporaryDir dir;
    for (const std::string name : {"tone.wav", "tone.mp3"}) {
        const WaveformPeaks peaks = computeWaveformPeaks(halfSilentTone(dir, name));
        EXPECT_EQ(peaks.perSecond, 200);
        // The MP3 encoder adds its own delay and padding.
        EXPECT_NEAR(static_cast<double>(peaks.values.size()), 400, name == "tone.wav" ? 1 : 12);
        // The tone starts at index 200 (1 s × 200). Both ranges stop short of that edge and of the
        // end, so the MP3's shift cannot spoil them.
        for (std::size_t i = 0; i < 180; ++i)
            EXPECT_LE(peaks.values[i], 2) << name << " " << i;
        // Half of full scale on a 0 to 255 range is 127.5, hence 128.
        for (std::size_t i = 230; i < 380; ++i)
            EXPECT_NEAR(peaks.values[i], 128, 6) << name << " " << i;
    }
}

TEST(WaveformPeaks, StoredPeaksReadBackAndBrokenFilesGiveNothing) {
    QTemporaryDir dir;
    const auto file = std::filesystem::path(dir.path().toStdString()) / "a.peaks";
    const WaveformPeaks peaks{200, {0, 10, 255, 7}};
    writeWaveformPeaks(file, peaks);
    EXPECT_EQ(readWaveformPeaks(file), peaks);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(file).concat(".tmp")));

    // One byte short: a truncated file must be refused, not read as fewer peaks.
    std::filesystem::resize_file(file, std::filesystem::file_size(file) - 1);
    EXPECT_FALSE(readWaveformPeaks(file));
    std::ofstream(file) << "not peaks at all, but long enough";
    EXPECT_FALSE(readWaveformPeaks(file));
    EXPECT_FALSE(readWaveformPeaks(file.parent_path() / "missing.peaks"));
}

TEST(WaveformPeaks, AFileWithoutSoundIsAnError) {
    QTemporaryDir dir;
    const auto file = std::filesystem::path(dir.path().toStdString()) / "silent.mp4";
    // Video only. The assertion stops the test here if ffmpeg fails, since a missing file could
    // also throw below.
    ASSERT_TRUE(runFfmpeg("-f lavfi -i testsrc2=size=64x64:rate=10:duration=0.5 -c:v libx264 " +
                          file.string()));
    EXPECT_THROW(computeWaveformPeaks(file), std::exception);
}

} // namespace
} // namespace ruvo
