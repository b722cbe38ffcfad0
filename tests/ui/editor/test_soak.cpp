// A long run of the real program as a new user drives it: an empty data
// folder, a vertical project, clips imported through the file dialog while
// the first one still plays, then play, pause, seeks, splits, deletions,
// duplicates, panels opened and closed, undo and redo in a random but
// repeatable order. Meant for the sanitizer builds, where any fault ends
// the run; the length comes from RUVO_SOAK_SECONDS (a short run by default).

#include "app_harness.h"
#include "file_dialog_answers.h"
#include "finders.h"

#include <QApplication>
#include <QtQml/qqmlextensionplugin.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace fs = std::filesystem;

namespace {

QString fixture(const char* name) {
    return QString::fromStdString((fs::path(RUVO_MEDIA_FIXTURES) / name).string());
}

std::chrono::seconds soakLength() {
    const char* set = std::getenv("RUVO_SOAK_SECONDS");
    const int seconds = set ? std::atoi(set) : 0;
    return std::chrono::seconds(seconds > 0 ? seconds : 20);
}

std::size_t itemsOnMain(AppHarness& app) {
    const auto& project = **app.state->editorStore().project();
    const auto main = ruvo::findMainTrack(project);
    return main ? project.tracks[*main]->items.size() : 0;
}

} // namespace

class SoakTest : public QObject {
    Q_OBJECT

  private:
    // Clicks the control if it is on screen and enabled.
    static bool clickIfShown(AppHarness& app, const QString& name) {
        QQuickItem* control = app.one(name);
        if (!control || !control->isEnabled()) return false;
        app.click(control);
        return true;
    }

  private slots:
    void playsSeeksAndEditsWhileClipsArrive() {
        AppHarness app;
        QTRY_VERIFY(app.one(QStringLiteral("Vertical")));
        app.click(app.one(QStringLiteral("Vertical")));
        QTRY_VERIFY(app.one(QStringLiteral("Agrega tu primer clip")));
        app.click(app.one(QStringLiteral("Agrega tu primer clip")));
        QVERIFY(answerOpenDialog({fixture("portrait_h264.mp4")}));
        app.window->requestActivate();
        auto* editor = app.state->editor();
        // Play as soon as the clip shows, while its copy is still being made.
        QTRY_VERIFY_WITH_TIMEOUT(app.one(QStringLiteral("Reproducir")) &&
                                     app.one(QStringLiteral("Reproducir"))->isEnabled(),
                                 20000);
        app.click(app.one(QStringLiteral("Reproducir")));

        const QStringList imports = {fixture("portrait_h264.mp4"), fixture("clip_h264.mp4"),
                                     fixture("photo.jpg"), fixture("tone.m4a")};
        // Panels come and go with their subject; the voice and the captions
        // are left out, as they would record and download.
        const QStringList panels = {"speed",      "volume",    "ratio",  "canvas",
                                    "filter",     "adjust",    "effect", "anim",
                                    "transition", "transform", "audio",  "sticker"};
        std::mt19937 random(20261221);
        const auto deadline = std::chrono::steady_clock::now() + soakLength();
        int steps = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            const double duration = editor->transport().duration();
            switch (random() % 10) {
            case 0:
                if (itemsOnMain(app) < 8 && clickIfShown(app, QStringLiteral("Importar"))) {
                    QVERIFY(answerOpenDialog({imports[random() % imports.size()]}));
                    // As a click back on the window does: keys go to it again.
                    app.window->requestActivate();
                }
                break;
            case 1:
                app.press(Qt::Key_Space);
                break;
            case 2:
            case 3:
                editor->transport().seek(std::uniform_real_distribution<>(0, duration)(random));
                break;
            case 4:
                app.press(Qt::Key_S);
                break;
            case 5:
                clickIfShown(app, QStringLiteral("Deshacer"));
                break;
            case 6:
                clickIfShown(app, QStringLiteral("Rehacer"));
                break;
            case 7:
                editor->editing().selectUnderPlayhead();
                if (itemsOnMain(app) > 1) app.press(Qt::Key_Delete);
                break;
            case 8:
                editor->editing().selectUnderPlayhead();
                if (itemsOnMain(app) < 8) editor->editing().duplicate();
                break;
            case 9:
                editor->editing().selectUnderPlayhead(panels[random() % panels.size()]);
                break;
            }
            ++steps;
            if (!editor->transport().playing() && random() % 3 == 0) app.press(Qt::Key_Space);
            QTest::qWait(static_cast<int>(50 + random() % 250));
        }
        std::fprintf(stderr, "[soak] %d steps in %lld s\n", steps,
                     static_cast<long long>(soakLength().count()));
        app.click(app.one(QStringLiteral("Cerrar y volver a mis videos")));
        QTRY_VERIFY_WITH_TIMEOUT(app.byObjectName(QStringLiteral("homeScreen")), 10000);
        QCOMPARE(app.projectFolders(), std::size_t(1));
    }
};

// Qt Test ends a test function after five minutes unless told otherwise; the
// long run is one function.
int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number((soakLength().count() + 240) * 1000));
    QApplication application(argc, argv);
    SoakTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_soak.moc"
