// The real program, driven by clicks and keys on the X display: a new
// project, a clip imported by the file dialog and played, then SIGTERM. The
// program ends within 2 s with the project saved, as closing its window
// would end it. Where the controls are is read from the same scene in this
// process.

#include "app_harness.h"
#include "x_input.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtQml/qqmlextensionplugin.h>

#include <csignal>
#include <fstream>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace fs = std::filesystem;

namespace {

const QString kClip = QStringLiteral(RUVO_MEDIA_FIXTURES "/clip_h264.mp4");

QPoint centreOf(const QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

struct Spots {
    QPoint newProject, firstClip, play;
};

// Where the controls are in a window of the program's own size.
std::optional<Spots> spots() {
    AppHarness app;
    Spots at;
    if (!QTest::qWaitFor([&] { return app.one("Nuevo proyecto"); })) return std::nullopt;
    at.newProject = centreOf(app.one("Nuevo proyecto"));
    if (!app.openNewProject() || !QTest::qWaitFor([&] { return app.one("Agrega tu primer clip"); }))
        return std::nullopt;
    at.firstClip = centreOf(app.one("Agrega tu primer clip"));
    app.state->editor()->imports().importFiles({QUrl::fromLocalFile(kClip)}, 0, "main");
    if (!QTest::qWaitFor([&] { return app.one("Reproducir"); }, 10000)) return std::nullopt;
    at.play = centreOf(app.one("Reproducir"));
    return at;
}

// The files below folder whose name ends in `ending`.
std::vector<fs::path> filesUnder(const fs::path& folder, std::string_view ending) {
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error))
        if (entry->path().filename().string().ends_with(ending)) found.push_back(entry->path());
    return found;
}

// Whether one of the process's threads is SDL's playback thread, which
// runs while the sound output is open.
bool soundOutputOpen(qint64 pid) {
    std::error_code error;
    for (const auto& task :
         fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.starts_with("SDLAudioP")) return true;
    }
    return false;
}

// Repeats `act` until `done`, giving each try a moment: the program shows
// its controls only once it has started.
bool until(const std::function<void()>& act, const std::function<bool()>& done, int tries = 20) {
    for (int i = 0; i < tries; ++i) {
        act();
        if (QTest::qWaitFor(done, 1000)) return true;
    }
    return false;
}

} // namespace

class ProgramQuitTest : public QObject {
    Q_OBJECT
  private slots:
    void aTerminationSignalAfterPlayingAClipSavesAndEnds() {
        XInput x;
        if (!x.connected()) QSKIP("needs an X display");
        const auto at = spots();
        QVERIFY(at);

        QTemporaryDir root;
        const fs::path home = fs::path(root.path().toStdString()) / "home";
        fs::create_directories(home / "Videos");
        fs::copy_file(kClip.toStdString(), home / "Videos/clip.mp4");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QString::fromStdString(home.string()));
        for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            environment.insert(variable, root.filePath(variable));
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("SDL_AUDIODRIVER", "dummy");
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(RUVO_PROGRAM, {});
        QVERIFY(program.waitForStarted());
        const auto window = [&](const char* title) { return x.window(program.processId(), title); };
        QTRY_VERIFY_WITH_TIMEOUT(window("Ruvo"), 20000);
        const xcb_window_t main = *window("Ruvo");
        const fs::path projects = root.filePath("XDG_DATA_HOME").toStdString() + "/Ruvo/projects";

        QVERIFY(until([&] { x.click(main, at->newProject.x(), at->newProject.y()); },
                      [&] { return !filesUnder(projects, "project.json").empty(); }));
        QVERIFY(until([&] { x.click(main, at->firstClip.x(), at->firstClip.y()); },
                      [&] { return window("Importar").has_value(); }));
        // The dialog takes keys once it has settled; its completer may take
        // the first Return.
        QVERIFY(until(
            [&] {
                if (const auto dialog = window("Importar")) x.enter(*dialog, "clip.mp4");
            },
            [&] { return !window("Importar"); }));
        QTRY_VERIFY_WITH_TIMEOUT(!filesUnder(projects, ".mp4").empty(), 10000);
        QVERIFY(until([&] { x.click(main, at->play.x(), at->play.y()); },
                      [&] { return soundOutputOpen(program.processId()); }, 5));

        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY2(program.waitForFinished(10000), "still running after SIGTERM");
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const auto documents = filesUnder(projects, "project.json");
        QCOMPARE(documents.size(), std::size_t(1));
        std::ifstream in(documents[0]);
        const std::string saved{std::istreambuf_iterator<char>(in), {}};
        QVERIFY2(saved.find("\"kind\":\"video\"") != std::string::npos, saved.c_str());
    }
};

QTEST_MAIN(ProgramQuitTest)
#include "test_program_quit.moc"
