// The export sheet in the real scene: the editor's "Exportar" opens it
// over the open project, and the real export, the native save dialog and
// the file on disk stand behind it.

#include "app_harness.h"
#include "file_manager_bus.h"
#include "sample_projects.h"
#include "shown_dialog.h"
#include "small_disk.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QtQml/qqmlextensionplugin.h>

extern "C" {
#include <libavutil/log.h>
}

#include <fstream>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

using ruvo::exporting::fixtures::shownDialog;

namespace {

// A render of a few seconds at 1080p takes longer than the clicks of a test.
constexpr int renderTimeout = 60000;

// The file manager's bus, up before the application connects to any bus.
const bool g_fileManagerBus = ruvo::testing::FileManagerBus::shared().running();

// The same moment goes to the sample and to the application, so dates worked out from them agree
// even if the clock moves on in between.
AppOptions withProject(const SampleProject& sample) {
    const QDateTime now = QDateTime::currentDateTime();
    return {.projects = {sampleProject(sample, now)}, .now = now};
}

// An empty string stands for a closed sheet, so a comparison with a phase name fails cleanly
// instead of reading through a null dialog.
QString phase(const AppHarness& app) {
    const auto* dialog = app.state->editor()->sheets().exportDialog();
    return dialog ? dialog->phase() : QString();
}

// Expects the control to be on screen; the lookup's result is used without a check.
bool pressed(const AppHarness& app, const QString& chip) {
    return app.one(chip)->property("checked").toBool();
}

// The first of the sheet's size and rate chips whose pressed state is not
// that of being in `on`; empty when all are as expected.
QString chipOtherThan(const AppHarness& app, const QStringList& on) {
    // Walks the sizes and the rates together, so it also catches a second chip left on in the same
    // group. The first mismatch is returned by name and serves as the failure message.
    for (const QString chip : {"720p", "1080p", "4K", "30", "60"})
        if (pressed(app, chip) != on.contains(chip)) return chip;
    return {};
}

QString text(const AppHarness& app, const QString& objectName) {
    return app.byObjectName(objectName)->property("text").toString();
}

} // namespace

class ExportSheetTest : public QObject {
    Q_OBJECT

  private:
    // Opens the project from the home screen, then the export sheet.
    static bool openSheet(AppHarness& app, const QString& project) {
        // Each stage is awaited before the next click, since the project list and the editor load
        // later. A false result lets the test that called it fail at its own line.
        if (!QTest::qWaitFor([&] { return app.one(project); })) return false;
        app.click(app.one(project));
        if (!QTest::qWaitFor([&] { return app.byObjectName("openExport"); })) return false;
        app.click(app.byObjectName("openExport"));
        return QTest::qWaitFor([&] { return app.one("Guardar video", "sheetPanel"); });
    }
    // The button shares its name with the sheet's title, so the object name tells them apart.
    static void start(AppHarness& app) { app.click(app.one("Guardar video", "exportStart")); }

  private slots:
    // The encoders' statistics would bury the test output.
    void initTestCase() { av_log_set_level(AV_LOG_ERROR); }
    // A save dialog left by a failed test would hold the next one's clicks.
    void cleanup() {
        // Runs after every test function, also after one that failed halfway.
        if (QFileDialog* dialog = shownDialog()) dialog->reject();
    }

    void opensOnTheDefaultsAndEscapeClosesWhilePicking() {
        AppHarness app(withProject({.name = "Viaje", .seconds = 2}));
        QVERIFY(openSheet(app, "Viaje"));
        QVERIFY2(chipOtherThan(app, {"1080p", "30"}).isEmpty(),
                 qPrintable(chipOtherThan(app, {"1080p", "30"})));
        QVERIFY(app.one("Sin marca de agua. Se guarda solo en este dispositivo."));

        app.click(app.one("720p"));
        app.click(app.one("60"));
        QVERIFY2(chipOtherThan(app, {"720p", "60"}).isEmpty(),
                 qPrintable(chipOtherThan(app, {"720p", "60"})));

        // The editor's own Escape (clear the selection) stays off meanwhile.
        const auto& items = (*app.state->editorStore().project())->tracks[1]->items;
        // The selection is made while the sheet is open. If Escape reached the editor too, it
        // would be cleared and the check further down would fail.
        app.state->editorStore().select(std::get<ruvo::TextItem>(*items.front()).id);
        app.press(Qt::Key_Escape);
        QTRY_VERIFY(!app.one("Guardar video", "sheetPanel"));
        // Closing also drops the dialog object, which is why the next opening cannot inherit the
        // choices of 720p and 60.
        QVERIFY(!app.state->editor()->sheets().exportDialog());
        QVERIFY(app.state->editorStore().selectedId());

        // A new opening starts from the defaults again.
        app.click(app.byObjectName("openExport"));
        QTRY_VERIFY(app.one("Guardar video", "sheetPanel"));
        // The choices made before were 720p and 60, so these values show a fresh start.
        QVERIFY(pressed(app, "1080p") && pressed(app, "30"));
        app.click(app.one("Cancelar"));
        QTRY_VERIFY(!app.one("Guardar video", "sheetPanel"));
    }

    void theEvenLoudnessSwitchIsOnAndAClickTurnsItOff() {
        AppHarness app(withProject({.name = "Viaje", .seconds = 2}));
        QVERIFY(openSheet(app, "Viaje"));
        QVERIFY(pressed(app, "Volumen uniforme"));
        app.click(app.one("Volumen uniforme"));
        QVERIFY(!pressed(app, "Volumen uniforme"));
        // The switch and the dialog's own value are checked separately: a control that changed its
        // look without telling the dialog would pass the line above.
        QVERIFY(!app.state->editor()->sheets().exportDialog()->evenLoudness());
        app.click(app.one("Volumen uniforme"));
        QVERIFY(app.state->editor()->sheets().exportDialog()->evenLoudness());
    }

    void anEmptyProjectCannotBeExported() {
        AppHarness app;
        QVERIFY(app.openNewProject());
        // The button is there but disabled, so the sheet cannot be opened on a project without
        // content.
        QVERIFY(!app.byObjectName("openExport")->isEnabled());
    }

    void aShortVideoIsSavedWhereTheUserChose() {
        AppHarness app(withProject({.name = "Mi viaje: día 1!", .seconds = 1}));
        QVERIFY(openSheet(app, "Mi viaje: día 1!"));
        // The smaller size keeps the render short.
        app.click(app.one("720p"));
        start(app);
        // Compared without waiting: the phase has to change within the click itself, before any
        // frame is rendered.
        QCOMPARE(phase(app), "run");
        QVERIFY(app.one("Pegando todo… no cierres Ruvo."));

        // The render is done: the sheet waits at 100 % under the save dialog.
        QTRY_VERIFY_WITH_TIMEOUT(shownDialog(), renderTimeout);
        QFileDialog* dialog = shownDialog();
        // Still running, because the export counts as done when the file is in its place and not
        // when the last frame is encoded.
        QCOMPARE(phase(app), "run");
        QCOMPARE(text(app, "exportPercent"), "100%");
        QQuickItem* bar = app.byObjectName("exportProgress");
        QCOMPARE(bar->property("value").toDouble(), 100.0);
        // The fill must span the whole inner width at 100, so the bar is checked as drawn and not
        // just by its value.
        QCOMPARE(app.byObjectName("exportProgressFill")->width(),
                 bar->property("availableWidth").toDouble());
        // The suggested name comes from the project's: spaces turn into underscores, the colon and
        // the exclamation mark go, and the accented letter stays.
        QCOMPARE(dialog->selectedFiles(),
                 QStringList{
                     QString::fromStdString((app.videosFolder() / "Mi_viaje_día_1.mp4").string())});
        // The user types another name.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name);
        // Selects the suggestion so that the typed name replaces it instead of being added to it.
        name->selectAll();
        QTest::keyClicks(name, "elegido.mp4");
        const auto chosen = app.videosFolder() / "elegido.mp4";
        QCOMPARE(dialog->selectedFiles(), QStringList{QString::fromStdString(chosen.string())});
        static_cast<QDialog*>(dialog)->accept(); // public on QDialog

        QTRY_COMPARE(phase(app), "done");
        QQuickItem* saved = app.one("Listo. Tu video quedó guardado.");
        QVERIFY(saved);
        // The role makes a screen reader announce the line as a status; it is read through the
        // attached Accessible property.
        QCOMPARE(QQmlProperty(saved, "Accessible.role", qmlContext(saved)).read().toInt(),
                 int(QAccessible::StatusBar));
        QCOMPARE(text(app, "exportWhere"), QString::fromStdString(chosen.string()));
        std::ifstream file(chosen, std::ios::binary);
        char head[8] = {};
        file.read(head, sizeof head);
        // An MP4 file opens with a box: four bytes of length, then the type "ftyp". Finding it at
        // offset 4 shows that a real video was written and not an empty file.
        QCOMPARE(QByteArray(head + 4, 4), "ftyp");

        app.click(app.one("Seguir editando"));
        QTRY_VERIFY(!app.one("Guardar video", "sheetPanel"));
    }

    // The chosen disk is full: the sheet says which file could not be
    // written and why, where the video went instead, and shows it there.
    void aVideoThatCannotGoWhereChosenSaysWhyAndWhere() {
        // A separate file system of 4 MiB that can be filled without touching the disk the render
        // needs. Where it cannot be mounted the test is skipped, not failed.
        SmallDisk disk(4 * 1024 * 1024);
        if (!disk.mounted()) QSKIP("no tmpfs here");
        if (!g_fileManagerBus) QSKIP("no dbus-daemon here");
        ruvo::testing::FileManagerBus& bus = ruvo::testing::FileManagerBus::shared();
        bus.setAnswering(true);
        // The bus is shared by the whole process, so calls recorded earlier are dropped before
        // this test counts its own.
        bus.forget();
        // Filled before the export starts, so not a byte is free when the finished video is to be
        // moved there.
        disk.fillLeaving(0);
        AppHarness app(withProject({.name = "Lleno", .seconds = 1}));
        QVERIFY(openSheet(app, "Lleno"));
        app.click(app.one("720p"));
        start(app);
        QTRY_VERIFY_WITH_TIMEOUT(shownDialog(), renderTimeout);
        const auto chosen = disk.path() / "Lleno.mp4";
        // Picks a path on the full disk. The render itself has succeeded by now; just the last
        // step can fail.
        shownDialog()->selectFile(QString::fromStdString(chosen.string()));
        static_cast<QDialog*>(shownDialog())->accept();

        QTRY_COMPARE(phase(app), "done");
        QVERIFY(app.one("Listo. Tu video quedó guardado."));
        // The sentence names the chosen path and the reason, so it is built from the path instead
        // of being a fixed text.
        const QString notice = "No se pudo escribir el archivo " +
                               QString::fromStdString(chosen.string()) +
                               ": No hay espacio en el disco. Tu video quedó guardado en la "
                               "carpeta de la app:";
        QQuickItem* shown = app.one(notice);
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(QQmlProperty(shown, "Accessible.role", qmlContext(shown)).read().toInt(),
                 int(QAccessible::AlertMessage));
        const QString saved = text(app, "exportWhere");
        // The fallback is the exports folder beside the projects, and the sheet shows this path in
        // place of the chosen one.
        QVERIFY2(saved.startsWith(QString::fromStdString(
                     (app.projectsRoot().parent_path() / "exports").string())),
                 qPrintable(saved));
        QVERIFY(std::filesystem::is_regular_file(saved.toStdString()));
        // The failed attempt must not leave a partial file where the user wanted the video.
        QVERIFY(!std::filesystem::exists(chosen));

        app.click(app.one("Mostrar en la carpeta"));
        // The request to the file manager arrives over the bus later than the click. It carries a
        // file URL in fully encoded form, so the expected value is encoded the same way.
        QTRY_COMPARE(bus.shown(),
                     QStringList{QUrl::fromLocalFile(saved).toString(QUrl::FullyEncoded)});
        app.click(app.one("Seguir editando"));
        QTRY_VERIFY(!app.one("Guardar video", "sheetPanel"));
    }

    void aVideoSavedWhereChosenOffersNoFolder() {
        AppHarness app(withProject({.name = "Corto", .seconds = 1}));
        QVERIFY(openSheet(app, "Corto"));
        app.click(app.one("720p"));
        start(app);
        QTRY_VERIFY_WITH_TIMEOUT(shownDialog(), renderTimeout);
        // Accepts the suggested name as it is, in the videos folder, where there is room.
        static_cast<QDialog*>(shownDialog())->accept();
        QTRY_COMPARE(phase(app), "done");
        QVERIFY(!app.byObjectName("exportNotice")->isVisible());
        QQuickItem* show = app.one("Mostrar en la carpeta");
        // The button may be absent or merely hidden; both mean that it is not offered.
        QVERIFY(!show || !show->isVisible());
    }

    void whileRunningEscapeDoesNothingAndCancelGoesBack() {
        // A minute of video at 4K renders far longer than this test takes, so the run cannot
        // finish before it is cancelled.
        AppHarness app(withProject({.name = "Largo", .seconds = 60}));
        QVERIFY(openSheet(app, "Largo"));
        app.click(app.one("4K"));
        start(app);
        QCOMPARE(phase(app), "run");
        app.press(Qt::Key_Escape);
        // Gives a wrongly accepted Escape the time to close the sheet; checking at once could miss
        // it.
        QTest::qWait(100);
        QCOMPARE(phase(app), "run");
        QVERIFY(app.one("Guardar video", "sheetPanel"));

        app.click(app.one("Cancelar"));
        QCOMPARE(phase(app), "pick");
        // Cancelling a run returns to the choices and keeps them, unlike closing the sheet, which
        // resets them.
        QVERIFY(pressed(app, "4K"));
        // What the stopped run still reports changes nothing.
        QTest::qWait(500);
        // After half a second of late reports the phase must still be the one the cancel set, with
        // no save dialog and no file left behind.
        QCOMPARE(phase(app), "pick");
        QVERIFY(!shownDialog());
        QVERIFY(std::filesystem::is_empty(app.videosFolder()));
    }

    void aCancelledSaveGoesBackAndLeavingReleasesTheMedia() {
        const QDateTime now = QDateTime::currentDateTime();
        // One thumbnail entry gives the project one media record, which the lines below turn into
        // a clip on the main track.
        ruvo::Project project = sampleProject({.name = "Foto", .seconds = 1, .thumbs = {{}}}, now);
        // The path is stored relative to the project's folder, so the file can be placed once the
        // application's root is known.
        const std::string stored = project.media->front().second->path;
        project.tracks[0].write().items.emplace_back(
            ruvo::createMediaItem(*project.media->front().second));
        AppHarness app({.projects = {project}, .now = now});
        const auto photo = app.projectsRoot() / project.id / stored;
        std::filesystem::create_directories(photo.parent_path());
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(QColor("#ff9a3c"));
        // The file has to exist before the project is opened and exported. Its colour is of no
        // account; it just has to be a picture that can be read.
        QVERIFY(picture.save(QString::fromStdString(photo.string()), "JPEG"));

        QVERIFY(openSheet(app, "Foto"));
        app.click(app.one("720p"));
        start(app);
        QTRY_VERIFY_WITH_TIMEOUT(shownDialog(), renderTimeout);
        // Refusing the dialog after a full render is not an error: the sheet goes back to the
        // choices and nothing is kept in the videos folder.
        shownDialog()->reject();
        QTRY_COMPARE(phase(app), "pick");
        QVERIFY(pressed(app, "720p"));
        QVERIFY(std::filesystem::is_empty(app.videosFolder()));
        app.click(app.one("Cancelar"));
        QTRY_VERIFY(!app.one("Guardar video", "sheetPanel"));

        // Back home the opened photo is let go: without its file the next
        // export of the project fails instead of drawing the old picture.
        app.click(app.one("Cerrar y volver a mis videos"));
        QTRY_VERIFY(app.one("Nuevo proyecto"));
        // The file is removed after the return home. Had the photo stayed open from the first
        // export, the second would still succeed with it and the expected error would not come.
        std::filesystem::remove(photo);
        QVERIFY(openSheet(app, "Foto"));
        start(app);
        QTRY_COMPARE_WITH_TIMEOUT(phase(app), "error", renderTimeout);
        // The failure comes before the point where the user would be asked for a place.
        QVERIFY(!shownDialog());
    }

    void aFailureShowsItsMessageAndRetryKeepsTheChoices() {
        // A media record whose file is not there cannot be opened.
        AppHarness app(withProject({.name = "Roto", .seconds = 2, .thumbs = {std::nullopt}}));
        QVERIFY(openSheet(app, "Roto"));
        app.click(app.one("720p"));
        app.click(app.one("60"));
        start(app);
        // The error is found while the export runs, so it is awaited with the timeout of a render.
        QTRY_COMPARE_WITH_TIMEOUT(phase(app), "error", renderTimeout);
        const QString message = app.state->editor()->sheets().exportDialog()->errorText();
        // The opening words are 20 characters long, so a greater size means that a reason follows
        // them.
        QVERIFY2(message.startsWith("No se pudo guardar: ") && message.size() > 20,
                 qPrintable(message));
        QQuickItem* shown = app.one(message);
        QVERIFY(shown);
        // The alert role has a screen reader speak the message when it appears, unlike the status
        // role of a finished export.
        QCOMPARE(QQmlProperty(shown, "Accessible.role", qmlContext(shown)).read().toInt(),
                 int(QAccessible::AlertMessage));
        QCOMPARE(shown->property("color").value<QColor>(), QColor("#ff5c6c"));

        app.click(app.one("Reintentar"));
        QCOMPARE(phase(app), "pick");
        // Both choices differ from the defaults, so this shows that trying again keeps them
        // instead of opening the sheet anew.
        QVERIFY(pressed(app, "720p") && pressed(app, "60"));
        // The file is still not there, so a second run must fail in the same way; this shows that
        // the retry leads to a sheet that can start again.
        start(app);
        QTRY_COMPARE_WITH_TIMEOUT(phase(app), "error", renderTimeout);
        app.click(app.one("Cerrar"));
        QTRY_VERIFY(!app.one("Guardar video", "sheetPanel"));
    }
};

QTEST_MAIN(ExportSheetTest)
#include "test_export_sheet.moc"
