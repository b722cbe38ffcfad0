// A termination signal in the real scene: the open project is saved and the
// window closes within 2 s, whether the editor plays, imports or exports,
// and the program's objects go soon after without waiting on the pool.

#include "app_harness.h"
#include "finders.h"
#include "quit_on_signal.h"

#include <QElapsedTimer>
#include <QtQml/qqmlextensionplugin.h>

extern "C" {
#include <libavutil/log.h>
}

#include <array>
#include <csignal>
#include <functional>
#include <optional>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

using namespace ruvo;
namespace fs = std::filesystem;

namespace {

const QString kClip = QStringLiteral(RUVO_MEDIA_FIXTURES "/clip_h264.mp4");
// What the program may take from the signal to its end.
constexpr qint64 kQuitLimit = 2000;

void (*handlerOf(int signal))(int) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

// The signals' default actions for a while, in place of whatever handler
// the test runner set.
class DefaultActions {
  public:
    DefaultActions() {
        for (std::size_t i = 0; i < kSignals.size(); ++i)
            m_saved[i] = std::signal(kSignals[i], SIG_DFL);
    }
    ~DefaultActions() {
        for (std::size_t i = 0; i < kSignals.size(); ++i)
            std::signal(kSignals[i], m_saved[i]);
    }
    static bool inPlace() {
        for (const int signal : kSignals)
            if (handlerOf(signal) != SIG_DFL) return false;
        return true;
    }

  private:
    static constexpr std::array<int, 2> kSignals = {SIGTERM, SIGINT};
    std::array<void (*)(int), kSignals.size()> m_saved{};
};

// The editor over a new project holding the clip.
bool editorWithClip(AppHarness& app) {
    if (!app.openNewProject()) return false;
    app.state->editor()->imports().importFiles({QUrl::fromLocalFile(kClip)}, 0, "main");
    return QTest::qWaitFor([&] { return app.state->editor()->editing().itemCount() == 1; }, 10000);
}

std::string savedDocument(const AppHarness& app, const std::string& id) {
    std::ifstream in(app.projectsRoot() / id / "project.json");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct State {
    const char* name;
    int signal;
    // Puts the open editor in the state; false when it could not.
    std::function<bool(AppHarness&)> enter;
};

} // namespace

class QuitOnSignalTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        av_log_set_level(AV_LOG_ERROR);
        // The window closing would end the test's own waits.
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }

    // Opening the sound output once took these signals over, so that a
    // program that had played ignored them.
    void playingLeavesTheTerminationSignalsAlone() {
        const DefaultActions defaults;
        AppHarness app;
        QVERIFY(editorWithClip(app));
        app.state->editor()->transport().togglePlay();
        QTRY_VERIFY(app.state->editor()->transport().playhead() > 0.3e6);
        QVERIFY(app.state->editor()->transport().playing());
        QVERIFY(DefaultActions::inPlace());
        app.state->editor()->transport().togglePlay();
        QVERIFY(DefaultActions::inPlace());
    }

    void onTheHomeScreenTheWindowClosesAtOnce() {
        AppHarness app;
        host::QuitSignals quit;
        closeOnQuitSignals(quit, *app.state, *app.window);
        QTRY_VERIFY(app.one("Nuevo proyecto"));
        ::kill(::getpid(), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(!app.window->isVisible(), kQuitLimit);
        QCOMPARE(app.projectFolders(), std::size_t(0));
    }

    void theOpenProjectIsSavedAndTheProgramEndsInTime() {
        const State states[] = {
            {"playing", SIGTERM,
             [](AppHarness& app) {
                 app.state->editor()->transport().togglePlay();
                 return QTest::qWaitFor([&] { return app.state->editor()->transport().playhead() > 0.3e6; }) &&
                        app.state->editor()->transport().playing();
             }},
            {"importing", SIGINT,
             [](AppHarness& app) {
                 app.state->editor()->imports().importFiles({QUrl::fromLocalFile(kClip)}, 0, "overlay");
                 return true;
             }},
            {"exporting", SIGHUP,
             [](AppHarness& app) {
                 app.state->editor()->sheets().openExport();
                 auto* dialog = app.state->editor()->sheets().exportDialog();
                 if (!dialog) return false;
                 dialog->start();
                 return dialog->phase() == QLatin1String("run");
             }},
        };
        for (const State& state : states) {
            qInfo() << "while" << state.name;
            std::optional<AppHarness> app(std::in_place);
            host::QuitSignals quit;
            closeOnQuitSignals(quit, *app->state, *app->window);
            QVERIFY(editorWithClip(*app));
            QVERIFY(state.enter(*app));
            // A change the autosave has not written yet.
            app->state->editor()->sheets().openTextEntry();
            app->state->editor()->sheets().finishTextEntry("Antes de salir");
            const std::string id = (*app->state->editorStore().project())->id;
            QElapsedTimer clock;
            clock.start();
            ::kill(::getpid(), state.signal);
            QTRY_VERIFY_WITH_TIMEOUT(!app->window->isVisible(), kQuitLimit);
            const std::string saved = savedDocument(*app, id);
            QVERIFY2(saved.find("Antes de salir") != std::string::npos, saved.c_str());
            // The objects go as the program's do once its window is closed.
            app.reset();
            QVERIFY2(clock.elapsed() < kQuitLimit, qPrintable(QString::number(clock.elapsed())));
        }
    }
};

QTEST_MAIN(QuitOnSignalTest)
#include "test_quit_on_signal.moc"
