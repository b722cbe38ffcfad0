// The captions in the real program: the tool bar's "Subtítulos" opens the
// panel, its controls are pressed by accessible name, and the tiny speech
// model is fetched from a hub on the loopback named by the hub address
// setting, into a cache under a data folder of the test's own.

#include "app_harness.h"
#include "caption_building.h"
#include "loopback_hub.h"
#include "model_files.h"
#include "preview_view.h"
#include "shown_dialog.h"
#include "subtitle_edits.h"
#include "subtitle_files.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace fs = std::filesystem;
using namespace ruvo;
using ruvo::exporting::fixtures::shownDialog;

namespace {

const Project& document(AppHarness& app) {
    return **app.state->editorStore().project();
}

// Pixels of the karaoke highlight's yellow in the preview's frame.
int highlightPixels(AppHarness& app) {
    auto* view = qobject_cast<PreviewView*>(app.one("Vista previa"));
    if (!view || view->frame().isNull()) return -1;
    const QImage frame = view->frame().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QColor c(frame.pixel(x, y));
            if (c.red() > 220 && c.green() > 195 && c.green() < 240 && c.blue() < 130) ++count;
        }
    return count;
}

// Scrolls the panel's body, as a user would, until the control is in view,
// and clicks it.
void press(AppHarness& app, const QString& name) {
    // Where the control is only holds once the window has laid it out.
    if (QQuickTest::qIsPolishScheduled(app.window)) QQuickTest::qWaitForPolish(app.window);
    QQuickItem* control = app.one(name);
    if (!control) {
        qWarning() << "no control named" << name;
        return;
    }
    for (QQuickItem* up = control->parentItem(); up; up = up->parentItem()) {
        if (!up->inherits("QQuickFlickable") || !up->clip()) continue;
        auto* content = up->property("contentItem").value<QQuickItem*>();
        const double top = control->mapToItem(content, QPointF(0, 0)).y();
        const double view = up->height();
        const double most = std::max(0.0, up->property("contentHeight").toDouble() - view);
        const double now = up->property("contentY").toDouble();
        if (top < now || top + control->height() > now + view)
            up->setProperty("contentY", std::clamp(top - 8, 0.0, most));
        break;
    }
    app.click(control);
}

} // namespace

class CaptionsPanelTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir m_home;
    LoopbackHub m_hub{fs::path(RUVO_WHISPER_FIXTURES) / "tiny"};

    // A fresh model cache, a new project with a video with sound, and the
    // captions panel open from the tool bar.
    bool openPanel(AppHarness& app) {
        static int run = 0;
        qputenv("XDG_DATA_HOME", m_home.filePath(QString("data%1").arg(++run)).toUtf8());
        if (!app.openNewProject()) return false;
        const QString clip =
            QString::fromStdString((fs::path(RUVO_MEDIA_FIXTURES) / "clip_h264.mp4").string());
        app.state->editor()->imports().importFiles({QUrl::fromLocalFile(clip)}, 0, "main");
        if (!QTest::qWaitFor([&] { return app.state->editor()->transport().duration() > 0; },
                             10000))
            return false;
        if (!QTest::qWaitFor([&] { return app.one("Subtítulos", "tool.captions"); })) return false;
        app.click(app.one("Subtítulos", "tool.captions"));
        return QTest::qWaitFor([&] { return app.one("Generar subtítulos"); });
    }

    static bool finished(AppHarness& app) {
        return QTest::qWaitFor([&] { return app.state->captions().status() != "running"; }, 60000);
    }

    // Answers the open save dialog with the file type at `type`, keeping the
    // name it offers; returns that name.
    static QString answerSave(int type) {
        if (!QTest::qWaitFor([] { return shownDialog() != nullptr; }, 5000)) return {};
        QFileDialog* dialog = shownDialog();
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!types || !name || types->count() != 2) return {};
        // The type list, moved with the keyboard.
        for (int i = types->currentIndex(); i < type; ++i)
            QTest::keyClick(types, Qt::Key_Down);
        QCoreApplication::processEvents();
        const QString chosen = name->text();
        QMetaObject::invokeMethod(dialog, "accept");
        return chosen;
    }

  private slots:
    void initTestCase() { QSettings().setValue(captions::kHubSetting, m_hub.address().toString()); }

    void generatesWordHighlightedSubtitlesInOneUndoableEdit() {
        AppHarness app;
        QVERIFY(openPanel(app));
        QCOMPARE(app.state->editor()->editing().openPanel(), QString("captions"));
        QVERIFY(app.one("Subtítulos automáticos"));
        QTRY_VERIFY(app.state->captionsRuntime().checked());
        QCOMPARE(app.state->captionsRuntime().failure(), QString());
        press(app, "Español");
        press(app, "Karaoke");
        press(app, "Abajo");
        QVERIFY(app.one("Generar subtítulos")->isEnabled());

        // The picture's own yellow, before there are subtitles to draw.
        QTRY_VERIFY_WITH_TIMEOUT(highlightPixels(app) >= 0, 10000);
        const int yellow = highlightPixels(app);
        const auto steps = app.state->editorStore().past().size();
        QStringList phases;
        connect(&app.state->captions(), &captions::CaptionsJob::stateChanged, this, [&] {
            const auto& job = app.state->captions();
            if (job.status() == "running" && !phases.contains(job.phase()))
                phases.append(job.phase());
        });
        press(app, "Generar subtítulos");
        QTRY_VERIFY(app.one("Cancelar"));
        QTRY_VERIFY_WITH_TIMEOUT(phases.contains("download"), 20000);
        QVERIFY(finished(app));
        QCOMPARE(app.state->captions().status(), QString("done"));
        QCOMPARE(phases, (QStringList{"audio", "download", "listen"}));
        QCOMPARE(app.state->toast()->text(),
                 QString("Listo: 1 subtítulo. Toca uno para corregir el texto."));

        // On the subtitles lane, in one step, with its words.
        const auto items = captions::subtitleItems(document(app));
        QCOMPARE(items.size(), std::size_t(1));
        QCOMPARE(items[0]->text, std::string("Hola, qué tal?"));
        QVERIFY(items[0]->words && items[0]->words->size() == 3);
        QCOMPARE(items[0]->transform.y, 0.5);
        QCOMPARE(app.state->editorStore().past().size(), steps + 1);
        QTRY_VERIFY(app.one("Volver a generar"));
        QTRY_VERIFY(app.one("Borrar"));

        // The word being spoken is drawn in the highlight colour.
        const Micros during = items[0]->start + (*items[0]->words)[0].start +
                              ((*items[0]->words)[0].end - (*items[0]->words)[0].start) / 2;
        app.state->editor()->transport().seek(double(during));
        QTRY_VERIFY_WITH_TIMEOUT(highlightPixels(app) > yellow + 50, 10000);

        // Restyle and reposition are one step each; undo takes them back.
        press(app, "Neón");
        QTRY_COMPARE(captions::subtitleItems(document(app))[0]->style.color,
                     std::string("#E8FDFF"));
        press(app, "Arriba");
        QTRY_COMPARE(captions::subtitleItems(document(app))[0]->transform.y, -0.55);
        QCOMPARE(app.state->editorStore().past().size(), steps + 3);

        // Saved as SRT under the project's name, then as WebVTT.
        const fs::path folder = app.videosFolder();
        press(app, "Guardar subtítulos");
        const QString srt = answerSave(0);
        QCOMPARE(srt, QString::fromStdString(captions::subtitleFileName(
                          document(app), captions::SubtitleFormat::Srt)));
        QTRY_VERIFY(fs::exists(folder / srt.toStdString()));
        QFile srtFile(QString::fromStdString((folder / srt.toStdString()).string()));
        QVERIFY(srtFile.open(QIODevice::ReadOnly));
        QCOMPARE(srtFile.readAll().toStdString(),
                 captions::subtitleFile(document(app), captions::SubtitleFormat::Srt));
        QTRY_VERIFY(app.state->toast()->text().startsWith("Subtítulos guardados: "));

        press(app, "Guardar subtítulos");
        const QString vtt = answerSave(1);
        QVERIFY(vtt.endsWith(".vtt"));
        QTRY_VERIFY(fs::exists(folder / vtt.toStdString()));
        QFile vttFile(QString::fromStdString((folder / vtt.toStdString()).string()));
        QVERIFY(vttFile.open(QIODevice::ReadOnly));
        QVERIFY(vttFile.readAll().startsWith("WEBVTT"));

        // A file that cannot be written says which and why, in Spanish.
        press(app, "Guardar subtítulos");
        QVERIFY(QTest::qWaitFor([] { return shownDialog() != nullptr; }, 5000));
        const fs::path missing = folder / "falta" / "subtitulos.srt";
        auto* name = shownDialog()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(QString::fromStdString(missing.string()));
        QMetaObject::invokeMethod(shownDialog(), "accept");
        QTRY_COMPARE(app.state->toast()->text(),
                     QString::fromStdString("No se pudieron guardar los subtítulos: No se pudo "
                                            "escribir el archivo " +
                                            missing.string() +
                                            ": No existe ese archivo o carpeta"));

        // Deleting takes the lane away in one step.
        press(app, "Borrar");
        QTRY_VERIFY(captions::subtitleItems(document(app)).empty());
        QTRY_VERIFY(app.one("Generar subtítulos"));
        app.state->editorStore().undo();
        QCOMPARE(captions::subtitleItems(document(app)).size(), std::size_t(1));
    }

    void aMissingModelSaysTheDownloadFailed() {
        m_hub.faults = {{"config.json", LoopbackHub::Fault::Missing}};
        AppHarness app;
        QVERIFY(openPanel(app));
        press(app, "Generar subtítulos");
        QVERIFY(finished(app));
        m_hub.faults.clear();
        const QString message =
            "No se pudo descargar el modelo de voz. Revisa tu conexión e inténtalo de nuevo.";
        QCOMPARE(app.state->captions().message(), message);
        QTRY_VERIFY(app.one("Generar subtítulos"));
        QVERIFY(app.byObjectName("captionsError"));
        QCOMPARE(app.byObjectName("captionsError")->property("text").toString(), message);
        QVERIFY(captions::subtitleItems(document(app)).empty());
    }

    // A hub whose decoder the runtime refuses: fetched twice, then the panel
    // says the model is damaged, and its button downloads every file afresh.
    void aModelThatStaysDamagedIsDownloadedAgainByItsButton() {
        m_hub.folder = fs::path(RUVO_WHISPER_FIXTURES) / "truncated";
        AppHarness app;
        QVERIFY(openPanel(app));
        const int before = m_hub.requests;
        press(app, "Generar subtítulos");
        QVERIFY(finished(app));
        m_hub.folder = fs::path(RUVO_WHISPER_FIXTURES) / "tiny";
        QCOMPARE(m_hub.requests - before, 8);
        const QString message = "El modelo de voz está dañado; vuelve a descargarlo.";
        QCOMPARE(app.state->captions().message(), message);
        QTRY_VERIFY(app.byObjectName("captionsError"));
        QCOMPARE(app.byObjectName("captionsError")->property("text").toString(), message);
        QTRY_VERIFY(app.one("Descargar de nuevo"));

        press(app, "Descargar de nuevo");
        QCOMPARE(app.state->captions().status(), QString("running"));
        QVERIFY(finished(app));
        QCOMPARE(app.state->captions().status(), QString("done"));
        QCOMPARE(m_hub.requests - before, 15);
        QCOMPARE(captions::subtitleItems(document(app)).size(), std::size_t(1));
        QTRY_VERIFY(!app.one("Descargar de nuevo"));
    }

    void cancellingTheDownloadStopsAtOnce() {
        AppHarness app;
        QVERIFY(openPanel(app));
        press(app, "Generar subtítulos");
        QTRY_VERIFY_WITH_TIMEOUT(app.state->captions().phase() == "download", 20000);
        QTRY_VERIFY(app.one("Cancelar"));
        press(app, "Cancelar");
        QCOMPARE(app.state->captions().status(), QString("idle"));
        QTRY_VERIFY(app.one("Generar subtítulos"));
        QTest::qWait(500);
        QCOMPARE(app.state->captions().status(), QString("idle"));
        QVERIFY(captions::subtitleItems(document(app)).empty());

        // A new start begins again from the audio with a new worker.
        press(app, "Generar subtítulos");
        QCOMPARE(app.state->captions().phase(), QString("audio"));
        QVERIFY(finished(app));
        QCOMPARE(app.state->captions().status(), QString("done"));
    }
};

int main(int argc, char** argv) {
    // The settings and the model cache of the test's own, before Qt reads
    // where they are.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    QApplication application(argc, argv);
    CaptionsPanelTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_captions_panel.moc"
