// The export dialog's phases, driven as the sheet drives them, with the
// real save (native dialog on the offscreen platform) behind it. The export
// run is played by the test, which decides when it reports.

#include "export_dialog.h"
#include "export_fixtures.h"
#include "factories.h"
#include "file_manager_bus.h"
#include "file_service.h"
#include "temp_folder.h"

#include <QApplication>
#include <QFileDialog>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace ruvo::exporting {
namespace {

using fixtures::shownDialog;

namespace fs = std::filesystem;

// Holds one launched export until the test decides how it ends. The test plays the exporter
// through it: it calls options.onProgress, then done or failed. An entry stays callable after the
// dialog has cancelled it, which is how late reports are produced.
struct PendingRun {
    ExportOptions options;
    std::function<void(ExportResult)> done;
    std::function<void(ExportFailure)> failed;
};

// Builds the dialog with two injected functions. The first only records the run in m_runs, so no
// export starts by itself; the second hands the finished bytes to the real saveExportedVideo. The
// size of m_runs is therefore the number of runs the dialog has really launched.
class ExportDialogTest : public fixtures::SaveFolders {
  protected:
    ExportDialogTest() {
        // The title carries a space, a colon, an accent and a final exclamation mark on purpose.
        // The file name proposed from it is "Mi_viaje_día_1": the colon and space become one
        // underscore, the accent stays and the last mark is dropped.
        Project project = createProject("Mi viaje: día 1!", "9:16");
        m_dialog = std::make_unique<ExportDialog>(
            std::move(project),
            [this](const Project&, ExportOptions options, auto done, auto failed) {
                m_runs.push_back({std::move(options), std::move(done), std::move(failed)});
            },
            [this](VideoBytes bytes, const QString& name, auto done, auto failed) {
                // m_host is read when a save begins, not when the dialog is built, so a test may
                // still change its files, askPath or now after construction.
                saveExportedVideo(m_host, std::move(bytes), name, std::move(done),
                                  std::move(failed));
            });
    }

    // The bytes are filler, not a playable video: the save only has to write them. Their count,
    // 2,500,000, is compared with the size of the file on disk.
    ExportResult rendered() const {
        return {fixtures::filledFile(2'500'000), 1080, 1920, VideoCodec::Avc, AudioCodec::Aac};
    }

    std::vector<PendingRun> m_runs;
    std::unique_ptr<ExportDialog> m_dialog;
};

TEST_F(ExportDialogTest, OpensOnTheDefaultChoicesAndKeepsOnlyOfferedOnes) {
    EXPECT_EQ(m_dialog->title(), "Guardar video");
    EXPECT_EQ(m_dialog->phase(), "pick");
    EXPECT_EQ(m_dialog->resolution(), 1080);
    EXPECT_EQ(m_dialog->frameRate(), 30);
    EXPECT_EQ(m_dialog->resolutionLabel(), "Resolución");
    EXPECT_EQ(m_dialog->frameRateLabel(), "Cuadros por segundo");
    // Flattens each offered map to "label=value", so one comparison checks the texts, the values
    // and their order.
    const auto labels = [](const QVariantList& offered) {
        QStringList found;
        for (const QVariant& choice : offered)
            found.append(choice.toMap().value("label").toString() + "=" +
                         choice.toMap().value("value").toString());
        return found;
    };
    EXPECT_EQ(labels(m_dialog->resolutionChoices()),
              (QStringList{"720p=720", "1080p=1080", "4K=2160"}));
    EXPECT_EQ(labels(m_dialog->frameRateChoices()), (QStringList{"30=30", "60=60"}));
    QSignalSpy choices(m_dialog.get(), &ExportDialog::choicesChanged);
    m_dialog->chooseResolution(2160);
    m_dialog->chooseFrameRate(60);
    // 480 and 25 are not among the offered values and are ignored, and choosing 60 again changes
    // nothing. Five calls therefore give two signals.
    m_dialog->chooseResolution(480);
    m_dialog->chooseFrameRate(25);
    m_dialog->chooseFrameRate(60);
    EXPECT_EQ(choices.count(), 2);
    EXPECT_EQ(m_dialog->resolution(), 2160);
    EXPECT_EQ(m_dialog->frameRate(), 60);
    QSignalSpy close(m_dialog.get(), &ExportDialog::closeRequested);
    m_dialog->requestClose();
    EXPECT_EQ(close.count(), 1);
}

TEST_F(ExportDialogTest, RunsRendersSavesAndShowsWhere) {
    m_dialog->chooseResolution(720);
    QSignalSpy progress(m_dialog.get(), &ExportDialog::progressChanged);
    QSignalSpy close(m_dialog.get(), &ExportDialog::closeRequested);
    m_dialog->start();
    ASSERT_EQ(m_runs.size(), 1u);
    // The short side is the 720 chosen above, while fps is the default, since the frame rate was
    // not touched.
    EXPECT_EQ(m_runs[0].options.shortSide, 720);
    EXPECT_EQ(m_runs[0].options.fps, 30);
    EXPECT_EQ(m_dialog->phase(), "run");
    EXPECT_EQ(m_dialog->percent(), 0);
    m_runs[0].options.onProgress(0.05);
    EXPECT_EQ(m_dialog->percent(), 5);
    // This is the fraction the exporter reports at frame 5 of 300: 0.05 + 0.0155 = 0.0655. It
    // shows as 7, so the percentage is rounded, not cut to 6.
    m_runs[0].options.onProgress(0.05 + 5.0 / 300 * 0.93);
    EXPECT_EQ(m_dialog->percent(), 7);
    EXPECT_EQ(m_dialog->percentText(), "7%");
    m_dialog->requestClose(); // Escape or the backdrop while running
    // Choices are locked during a run. Accepting this one would leave the dialog showing 1080 for
    // a video rendered at 720.
    m_dialog->chooseResolution(1080);
    EXPECT_EQ(close.count(), 0);
    EXPECT_EQ(m_dialog->resolution(), 720);
    // The exporter reports 1 before it calls done, so 100 % is already on show while the user
    // picks a path.
    m_runs[0].options.onProgress(1);
    m_runs[0].done(rendered());
    // The native dialog is up; the sheet stays at 100 % and cannot close.
    QFileDialog* save = shownDialog();
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->selectedFiles(), QStringList{QString::fromStdString(
                                         (m_paths.videos / "Mi_viaje_día_1.mp4").string())});
    EXPECT_EQ(m_dialog->phase(), "run");
    EXPECT_EQ(m_dialog->percent(), 100);
    EXPECT_FALSE(m_dialog->closable());
    // QFileDialog makes accept protected, but it is public in QDialog. The call is virtual, so the
    // file dialog's own version still runs.
    static_cast<QDialog*>(save)->accept();
    EXPECT_EQ(m_dialog->phase(), "done");
    EXPECT_EQ(m_dialog->where(),
              QString::fromStdString((m_paths.videos / "Mi_viaje_día_1.mp4").string()));
    EXPECT_EQ(fs::file_size(m_paths.videos / "Mi_viaje_día_1.mp4"), 2'500'000u);
    EXPECT_EQ(progress.count(), 4); // 0 at the start, then each report
    m_dialog->requestClose();
    EXPECT_EQ(close.count(), 1);
}

TEST_F(ExportDialogTest, CancelStopsTheRunAndIgnoresWhatItStillReports) {
    m_dialog->start();
    m_dialog->cancel();
    // The signal is a shared flag: the recorded options see the change made by the dialog, and
    // that is how a running export learns it must stop.
    EXPECT_TRUE(m_runs[0].options.signal->load());
    EXPECT_EQ(m_dialog->phase(), "pick");
    EXPECT_EQ(m_dialog->errorText(), "");
    QSignalSpy phase(m_dialog.get(), &ExportDialog::phaseChanged);
    // Reports from a cancelled run must change neither phase nor percentage, or the sheet would
    // jump while the user is choosing again.
    m_runs[0].options.onProgress(0.5);
    m_runs[0].failed(cancelledFailure());
    EXPECT_EQ(phase.count(), 0);
    EXPECT_EQ(m_dialog->percent(), 0);
    // The old run has reported its end, so this start launches at once.
    m_dialog->start();
    ASSERT_EQ(m_runs.size(), 2u);
    // Each launch needs its own flag. With the first one reused, the second run would begin
    // already cancelled.
    EXPECT_FALSE(m_runs[1].options.signal->load());
    EXPECT_EQ(m_dialog->phase(), "run");
}

TEST_F(ExportDialogTest, AStartAfterACancelWaitsForTheCancelledRunToEnd) {
    m_dialog->start();
    m_dialog->cancel();
    m_dialog->start();
    // The cancelled run is still drawing its last frames: nothing overlaps it.
    EXPECT_EQ(m_runs.size(), 1u);
    // The waiting start already counts as running for the user: the phase changes at once, though
    // the exporter has not been called.
    EXPECT_EQ(m_dialog->phase(), "run");
    EXPECT_EQ(m_dialog->percent(), 0);
    // This report belongs to the cancelled run. Counted for the waiting one, it would show 70 %
    // before that run had begun.
    m_runs[0].options.onProgress(0.7);
    EXPECT_EQ(m_dialog->percent(), 0);
    // The end of the old run is what launches the waiting start. If that end were never reported,
    // the second run would never begin.
    m_runs[0].failed(cancelledFailure());
    ASSERT_EQ(m_runs.size(), 2u);
    EXPECT_FALSE(m_runs[1].options.signal->load());
    m_runs[1].options.onProgress(0.4);
    EXPECT_EQ(m_dialog->percent(), 40);

    // Cancelling a start that still waits launches nothing when the old run
    // ends, even if it finished its file first.
    m_dialog->cancel();
    m_dialog->start();
    m_dialog->cancel();
    EXPECT_EQ(m_dialog->phase(), "pick");
    // The old run ends with a finished file instead of a failure. That file is dropped: the phase
    // stays at "pick" and no save follows.
    m_runs[1].done(rendered());
    EXPECT_EQ(m_runs.size(), 2u);
    EXPECT_EQ(m_dialog->phase(), "pick");
    m_dialog->start();
    EXPECT_EQ(m_runs.size(), 3u);
}

TEST_F(ExportDialogTest, CancellingTheSaveDialogGoesBackAndRendersAgain) {
    m_dialog->start();
    m_runs[0].done(rendered());
    // Rejecting the native dialog is the user's choice, not a failure, so the phase returns to
    // "pick" instead of "error".
    shownDialog()->reject();
    EXPECT_EQ(m_dialog->phase(), "pick");
    EXPECT_TRUE(fs::is_empty(m_paths.videos));
    m_dialog->start();
    // The rendered bytes are not kept after a rejected save, so another start has to render from
    // the beginning.
    EXPECT_EQ(m_runs.size(), 2u);
}

TEST_F(ExportDialogTest, FailuresShowTheirMessageAndRetryKeepsTheChoices) {
    m_dialog->chooseResolution(2160);
    m_dialog->chooseFrameRate(60);
    m_dialog->start();
    // The dialog puts "No se pudo guardar: " before the second string; the first one does not
    // appear in errorText.
    m_runs[0].failed({QStringLiteral("Error"), QStringLiteral("El proyecto está vacío.")});
    EXPECT_EQ(m_dialog->phase(), "error");
    EXPECT_EQ(m_dialog->errorText(), "No se pudo guardar: El proyecto está vacío.");
    EXPECT_TRUE(m_dialog->closable());
    // retry only goes back to the choices and launches nothing, which is why the next start is the
    // one that creates m_runs[1].
    m_dialog->retry();
    EXPECT_EQ(m_dialog->phase(), "pick");
    EXPECT_EQ(m_dialog->resolution(), 2160);
    EXPECT_EQ(m_dialog->frameRate(), 60);

    // A failing save: no dialog and no writable application folder.
    const host::FileService nowhere({m_temp.path() / "otra"});
    m_host.files = &nowhere;
    // A throwing askPath plays a desktop without a native dialog. The save then has neither a
    // chosen path nor an application folder to fall back on, so the error must reach the sheet.
    m_host.askPath = [](const fs::path&, auto) { throw host::HostError("sin ventana"); };
    m_dialog->start();
    m_runs[1].done(rendered());
    EXPECT_EQ(m_dialog->phase(), "error");
    EXPECT_TRUE(m_dialog->errorText().startsWith("No se pudo guardar: "));
}

// The chosen file cannot be written: the dialog says which and why, where
// the video went instead, and shows it in the file manager.
TEST_F(ExportDialogTest, AVideoSavedElsewhereIsShownWithWhy) {
    ruvo::testing::FileManagerBus& bus = ruvo::testing::FileManagerBus::shared();
    if (!bus.running()) GTEST_SKIP() << "no dbus-daemon here";
    bus.setAnswering(true);
    // The bus is shared between tests, so what it was shown earlier is cleared before this test
    // waits for an entry.
    bus.forget();
    // A fixed clock makes the fallback name predictable: 7 ms after the epoch gives the ending
    // "_7" in "Mi_viaje_día_1_7.mp4".
    m_host.now = [] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(7)); };
    m_dialog->start();
    m_runs[0].done(rendered());
    // The folder "falta" is not created, so writing there fails although the dialog accepts the
    // path.
    const fs::path chosen = m_paths.videos / "falta" / "x.mp4";
    shownDialog()->selectFile(QString::fromStdString(chosen.string()));
    static_cast<QDialog*>(shownDialog())->accept();
    ASSERT_EQ(m_dialog->phase(), "done");
    const fs::path saved = m_paths.appData / "exports" / "Mi_viaje_día_1_7.mp4";
    EXPECT_EQ(m_dialog->where(), QString::fromStdString(saved.string()));
    EXPECT_EQ(m_dialog->notice(),
              QString::fromStdString("No se pudo escribir el archivo " + chosen.string() +
                                     ": No existe ese archivo o carpeta. Tu "
                                     "video quedó guardado en la carpeta de la "
                                     "app:"));
    ASSERT_TRUE(m_dialog->canShowFile());
    m_dialog->showFile();
    // The request travels over the bus, so it may arrive after showFile returns; the wait keeps
    // the event loop turning until then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bus.shown().isEmpty(); }));
    EXPECT_EQ(bus.shown(), QStringList{QUrl::fromLocalFile(QString::fromStdString(saved.string()))
                                           .toString(QUrl::FullyEncoded)});
}

// Saved where chosen: nothing to tell, nothing to show.
TEST_F(ExportDialogTest, AVideoSavedWhereChosenHasNoNotice) {
    m_dialog->start();
    m_runs[0].done(rendered());
    static_cast<QDialog*>(shownDialog())->accept();
    ASSERT_EQ(m_dialog->phase(), "done");
    EXPECT_EQ(m_dialog->notice(), "");
    EXPECT_FALSE(m_dialog->canShowFile());
}

// Here the run reports a cancellation the dialog did not ask for, as happens when the program
// quits during an export. It must lead back to "pick", without an error text.
TEST_F(ExportDialogTest, ACancelledRunIsNoFailure) {
    m_dialog->start();
    m_runs[0].failed(cancelledFailure());
    EXPECT_EQ(m_dialog->phase(), "pick");
    EXPECT_EQ(m_dialog->errorText(), "");
}

TEST_F(ExportDialogTest, EvenLoudnessIsOnUntilSwitchedOffAndStaysAsChosen) {
    EXPECT_EQ(m_dialog->evenLoudnessLabel(), "Volumen uniforme");
    EXPECT_TRUE(m_dialog->evenLoudness());
    m_dialog->start();
    EXPECT_TRUE(m_runs[0].options.evenLoudness);
    // Not while running.
    m_dialog->setEvenLoudness(false);
    EXPECT_TRUE(m_dialog->evenLoudness());
    m_dialog->cancel();
    // The cancelled run has to end here. Otherwise the next start would only wait, and m_runs[1]
    // would not exist.
    m_runs[0].failed(cancelledFailure());

    QSignalSpy choices(m_dialog.get(), &ExportDialog::choicesChanged);
    m_dialog->setEvenLoudness(false);
    m_dialog->setEvenLoudness(false);
    EXPECT_EQ(choices.count(), 1);
    m_dialog->start();
    EXPECT_FALSE(m_runs[1].options.evenLoudness);
    m_runs[1].failed({QStringLiteral("Error"), QStringLiteral("falló")});
    m_dialog->retry();
    EXPECT_FALSE(m_dialog->evenLoudness());
}

TEST(ExportSummary, NamesSizeCodecsMegabytesAndSeconds) {
    ExportResult result{fixtures::filledFile(12'345'678), 1080, 1920, VideoCodec::Avc,
                        AudioCodec::Aac};
    // Megabytes are decimal: 12,345,678 bytes give 12.3, where units of 1,048,576 would give 11.8.
    // Seconds keep one decimal, so 4.46 becomes 4.5.
    EXPECT_EQ(exportSummary(result, 4.46), "[export] 1080x1920 avc/aac 12.3 MB en 4.5s");
    result.videoCodec = VideoCodec::Vp9;
    // Without an audio codec the summary prints "null" in its place, so the line keeps its shape.
    result.audioCodec.reset();
    EXPECT_EQ(exportSummary(result, 61), "[export] 1080x1920 vp9/null 12.3 MB en 61.0s");
}

} // namespace
} // namespace ruvo::exporting
