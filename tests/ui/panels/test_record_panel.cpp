/*
 * Drives the recording panel and the folder of voice takes, with SDL told through environment
 * variables to capture from a file instead of a microphone. Recording ties together a store, a
 * hand-fired timer and a fixed clock, so state, elapsed text, file name and start time can be
 * checked exactly. The capture itself still runs in real time, which is why one test sleeps. The
 * sweep test needs none of this and works on real files and links in a temporary folder.
 */
#include "panel_fixtures.h"
#include "record_panel.h"
#include "storage_fixture.h"
#include "voice_takes.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <thread>

using namespace ruvo;

namespace {

// Four seconds of a 440 Hz tone, as SDL's file-backed capture reads them.
std::filesystem::path toneFile(const std::filesystem::path& folder) {
    const auto file = folder / "tone.raw";
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < 4 * VoiceRecorder::kSampleRate; ++i) {
        const auto s = int16_t(16000 * std::sin(2 * std::numbers::pi * 440 * i / 48000.0));
        out.write(reinterpret_cast<const char*>(&s), sizeof s);
    }
    return file;
}

// The panel is declared last and so destroyed first, while the store and the folder it was given
// still exist.
struct Recording {
    QTemporaryDir dir;
    EditorStore store;
    // Borrowed: the factory passed to setup gives the timer away and keeps its address, so this is
    // null until the panel has asked for a timer.
    ManualTimer* timer = nullptr;
    RecordPanel panel;
    explicit Recording(const char* driver) {
        // Set before the panel starts a take, because SDL chooses its audio driver from the
        // environment when audio is initialised.
        setenv("SDL_AUDIODRIVER", driver, 1);
        setenv("SDL_DISKAUDIOFILEIN", toneFile(dir.path().toStdString()).c_str(), 1);
        store.open(fixtures::everyKind());
        panel.setup({[this] {
                         auto made = std::make_unique<ManualTimer>();
                         timer = made.get();
                         return made;
                     },
                     [] { return QTime(9, 5, 30); }, dir.path().toStdString()});
        panel.setStore(&store);
    }
    ~Recording() {
        // The environment belongs to the whole process, so a later test would otherwise inherit
        // this driver and a deleted input file.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILEIN");
    }
};

} // namespace

TEST(RecordPanel, NamesTakesInTheMexicanShortTimeAndCountsWholeSeconds) {
    EXPECT_EQ(takeName(QTime(9, 5), "webm"), "Voz 09:05.webm");
    EXPECT_EQ(takeName(QTime(14, 59, 59), "webm"), "Voz 14:59.webm");
    EXPECT_EQ(elapsedText(std::chrono::milliseconds(0)), "0:00");
    EXPECT_EQ(elapsedText(std::chrono::milliseconds(59999)), "0:59");
    EXPECT_EQ(elapsedText(std::chrono::milliseconds(61200)), "1:01");
    // Minutes do not roll over into hours.
    EXPECT_EQ(elapsedText(std::chrono::minutes(60)), "60:00");
}

TEST(RecordPanel, PlacesTheTakeAtThePlayheadOfItsStart) {
    Recording r("disk");
    QSignalSpy recorded(&r.panel, &RecordPanel::recorded);
    r.store.setPlayhead(5 * kSecond);
    EXPECT_EQ(r.panel.state(), RecordPanel::State::Idle);
    EXPECT_EQ(r.panel.status(), "La voz entra en la pista de audio, donde está el cabezal.");
    r.panel.toggle();
    ASSERT_EQ(r.panel.state(), RecordPanel::State::Recording);
    // The ticks are fired by hand, so the text reaches 0:01 without the test waiting for that
    // second.
    for (int tick = 0; tick < 6; ++tick)
        r.timer->fire();
    EXPECT_EQ(r.panel.elapsed(), "0:01");
    // Moving the playhead during the take must not move the take: its start is expected at 5 s,
    // not 12.
    r.store.setPlayhead(12 * kSecond);
    // Fired ticks bring no sound; the capture needs real time to have something to write.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    r.panel.toggle();
    EXPECT_EQ(r.panel.state(), RecordPanel::State::Idle);
    ASSERT_EQ(recorded.size(), 1);
    const QString file = recorded[0][0].toString();
    EXPECT_TRUE(file.endsWith("/Voz 09:05.webm")) << file.toStdString();
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(recorded[0][1].toDouble(), 5 * kSecond);
}

TEST(RecordPanel, ShowsTheMicrophonesErrorAndTriesAgain) {
    Recording r("no-such-driver");
    r.panel.toggle();
    EXPECT_EQ(r.panel.state(), RecordPanel::State::Error);
    EXPECT_TRUE(r.panel.message().startsWith(
        "No pudimos usar el micrófono. Revisa el permiso de micrófono de Ruvo. ("));
    EXPECT_TRUE(r.panel.message().endsWith(")"));
    // The fixed words and both brackets make 72 characters, so more than 75 means at least four
    // characters of reason stand between them.
    EXPECT_GT(r.panel.message().size(), 75);
    EXPECT_EQ(r.panel.status(), r.panel.message());
    // A failed start leaves no undo step.
    EXPECT_EQ(r.store.past().size(), 0u);
    // The same panel is toggled again from its error state, now with a driver that opens.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    r.panel.toggle();
    EXPECT_EQ(r.panel.state(), RecordPanel::State::Recording);
    EXPECT_EQ(r.panel.message(), "");
}

TEST(VoiceTakes, SweepingRemovesLeftTakesAndFollowsNoLink) {
    namespace fs = std::filesystem;
    const QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    const fs::path takes = voiceTakesFolder(root / "cache");
    const fs::path left = newTakeFolder(takes);
    std::ofstream(left / "Voz 09:05.webm") << "take";
    fs::create_directories(root / "elsewhere/ruvo-voz-kept");
    std::ofstream(root / "elsewhere/ruvo-voz-kept/Voz 10:00.webm") << "take";
    // The link lies among the takes but points outside them; a sweep that went through it would
    // delete the kept file.
    fs::create_directory_symlink(root / "elsewhere/ruvo-voz-kept", takes / "ruvo-voz-link");
    std::ofstream(takes / "notes.txt") << "not a take";
    sweepTakes(takes);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(root / "elsewhere/ruvo-voz-kept/Voz 10:00.webm"));
    EXPECT_TRUE(fs::exists(takes / "notes.txt"));
    // A takes folder that is itself a link is left alone.
    fs::create_directory_symlink(root / "elsewhere", root / "linked");
    sweepTakes(root / "linked");
    EXPECT_TRUE(fs::exists(root / "elsewhere/ruvo-voz-kept/Voz 10:00.webm"));
}
