#include "desktop_project_store.h"
#include "factories.h"
#include "fixtures.h"
#include "named_pipes.h"
#include "waveform_peaks.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include <sys/resource.h>

namespace ruvo {
namespace {

// One second of silence, then one second of a tone at half of full scale.
std::filesystem::path halfSilentTone(const QTemporaryDir& dir, const std::string& name) {
    const auto file = std::filesystem::path(dir.path().toStdString()) / name;
    EXPECT_TRUE(
        runFfmpeg("-f lavfi -i \"aevalsrc=if(gte(t\\,1)\\,0.5*sin(2*PI*441*t)\\,0):d=2:s=44100\" " +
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
        for (std::size_t i = 0; i < 180; ++i)
            EXPECT_LE(peaks.values[i], 2) << name << " " << i;
        for (std::size_t i = 230; i < 380; ++i)
            EXPECT_NEAR(peaks.values[i], 128, 6) << name << " " << i;
    }
}

TEST(WaveformPeaks, SoundThatStartsLateLinesUpWithItsFile) {
    const std::pair<const char*, double> cases[] = {{"late_start.mp4", 4.978}, {"stream.ts", 1.4}};
    for (const auto& [name, start] : cases) {
        const WaveformPeaks peaks = computeWaveformPeaks(fixture(name));
        const auto heard = std::find_if(peaks.values.begin(), peaks.values.end(),
                                        [](std::uint8_t value) { return value > 0; });
        EXPECT_NEAR(static_cast<double>(heard - peaks.values.begin()) / peaks.perSecond, start,
                    0.01)
            << name;
    }
}

TEST(WaveformPeaks, StoredPeaksReadBackAndBrokenFilesGiveNothing) {
    QTemporaryDir dir;
    const auto file = std::filesystem::path(dir.path().toStdString()) / "a.peaks";
    const WaveformPeaks peaks{200, {0, 10, 255, 7}};
    writeWaveformPeaks(file, peaks);
    EXPECT_EQ(readWaveformPeaks(file), peaks);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(file).concat(".tmp")));

    std::filesystem::resize_file(file, std::filesystem::file_size(file) - 1);
    EXPECT_FALSE(readWaveformPeaks(file));
    std::ofstream(file) << "not peaks at all, but long enough";
    EXPECT_FALSE(readWaveformPeaks(file));
    EXPECT_FALSE(readWaveformPeaks(file.parent_path() / "missing.peaks"));
}

long peakMemoryKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The stored form's header: tag, rate, count.
std::string peaksHeader(std::uint32_t perSecond, std::uint64_t count) {
    std::string header = "RVPEAKS1";
    header.append(reinterpret_cast<const char*>(&perSecond), sizeof perSecond);
    header.append(reinterpret_cast<const char*>(&count), sizeof count);
    return header;
}

// A header may claim any count; only the bytes really in the file are
// believed, so none of these makes more than the file holds.
TEST(WaveformPeaks, ACountTheFileDoesNotHoldIsRefusedBeforeAnythingIsMade) {
    QTemporaryDir dir;
    const auto file = std::filesystem::path(dir.path().toStdString()) / "a.peaks";
    struct Case {
        const char* name;
        std::string bytes;
        std::uintmax_t sparseSize; // 0: the bytes are the whole file
    };
    const std::vector<Case> cases = {
        // A day and a bit at a huge rate: 1.5 GB of values announced.
        {"20 bytes announcing 1.5e9 values", peaksHeader(20'000'000, 1'500'000'000), 0},
        {"20 bytes announcing 2^64 - 1 values", peaksHeader(4'000'000'000u, ~std::uint64_t(0)), 0},
        // 1 GiB taking no disk space, its count matching its length.
        {"a sparse GiB", peaksHeader(20'000'000, (std::uint64_t(1) << 30) - 20), 1u << 30},
        {"more values than counted", peaksHeader(200, 3) + "abcd", 0},
    };
    const long before = peakMemoryKb();
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << row.bytes;
        if (row.sparseSize) std::filesystem::resize_file(file, row.sparseSize);
        EXPECT_FALSE(readWaveformPeaks(file));
    }
    EXPECT_LT(peakMemoryKb() - before, 64 * 1024);
}

// The peaks of a project's sound, stored beside its copy, in a project a
// received folder has planted things in. The peaks are computed and stored
// whatever stands there, nothing outside the project changes, and the pool
// job ends, so quitting, which waits for the pool, is never held.
TEST(WaveformPeaks, TheLibraryStoresItsPeaksPastWhatAReceivedProjectPlants) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& peaks, const std::filesystem::path& outside,
                           Pipes& pipes)>
            plant;
    };
    const std::vector<Case> cases = {
        {"a link at the fixed temporary name of earlier versions",
         [](const auto& peaks, const auto& outside, Pipes&) {
             std::filesystem::create_symlink(outside, std::filesystem::path(peaks).concat(".tmp"));
         }},
        {"a named pipe in the peaks' place",
         [](const auto& peaks, const auto&, Pipes& pipes) { pipes.make(peaks); }},
        {"a link in the peaks' place to a file that reads as peaks",
         [](const auto& peaks, const auto& outside, Pipes&) {
             std::filesystem::create_symlink(outside, peaks);
         }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dataDir;
        const auto data = std::filesystem::canonical(dataDir.path().toStdString());
        DesktopProjectStore store{host::FileService({data}, {data}), data};
        MediaSources sources{store};
        Pipes pipes;
        MediaAsset media;
        media.id = newId();
        media.kind = "audio";
        media.path = "media/" + media.id + ".wav";
        const auto folder = data / "projects" / "p1" / "media";
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(std::filesystem::copy_file(halfSilentTone(dataDir, "tone.wav"),
                                               folder / (media.id + ".wav")));
        // A document of the user's, which also reads as peaks of our form.
        const auto outside = data / "documento";
        const std::string document = peaksHeader(200, 3) + "abc";
        std::ofstream(outside, std::ios::binary) << document;
        const auto stored = folder / (media.id + ".peaks");
        row.plant(stored, outside, pipes);

        WaveformLibrary library(sources);
        QEventLoop loop;
        library.onArrived([&] { loop.quit(); });
        if (!library.peaksFor("p1", media)) {
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        const WaveformPeaks* peaks = library.peaksFor("p1", media);
        pipes.release(); // a failing read would hold the pool until now
        ASSERT_TRUE(peaks);
        EXPECT_NEAR(static_cast<double>(peaks->values.size()), 400, 1);
        EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(stored)));
        EXPECT_EQ(readWaveformPeaks(stored), *peaks);
        std::ifstream kept(outside, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), document);
    }
}

TEST(WaveformPeaks, AFileWithoutSoundIsAnError) {
    QTemporaryDir dir;
    const auto file = std::filesystem::path(dir.path().toStdString()) / "silent.mp4";
    ASSERT_TRUE(runFfmpeg("-f lavfi -i testsrc2=size=64x64:rate=10:duration=0.5 -c:v libx264 " +
                          file.string()));
    EXPECT_THROW(computeWaveformPeaks(file), std::exception);
}

} // namespace
} // namespace ruvo
