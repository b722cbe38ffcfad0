// Opening files and project folders with the program, as a file manager
// does: started with them, or handed them while a window runs.

#include "project_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

// Polls with the event loop running, so queued Qt events are still handled between two looks at
// the condition. The condition is tested before the clock, so one that already holds succeeds even
// when ms is 0.
bool waitFor(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class OpenWith : public ProjectCommands {
  protected:
    ~OpenWith() override {
        // Asks the window to close and kills it if it is still there after 10 s. The last wait
        // lets the process end before m_window is destroyed. m_home belongs to a base class, so it
        // outlives this destructor and the window keeps its folders until it is gone.
        m_window.terminate();
        if (!m_window.waitForFinished(10000)) m_window.kill();
        m_window.waitForFinished();
    }

    fs::path dataFolder() const { return m_home.path() / "data" / "Ruvo"; }

    // The window on the test's data folder, started with `arguments`.
    void startWindow(const QStringList& arguments = {}) {
        // Starts from the system environment so that things like PATH survive, then points the XDG
        // folders into the test's home, away from the user's own data.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", QString::fromStdString(m_home.path() / "data"));
        environment.insert("XDG_CACHE_HOME", QString::fromStdString(m_home.path() / "cache"));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(m_home.path() / "config"));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("SDL_AUDIODRIVER", "dummy");
        m_window.setProcessEnvironment(environment);
        m_window.start(QStringLiteral(RUVO_PROGRAM), arguments);
        ASSERT_TRUE(m_window.waitForStarted());
        // waitForStarted tells just that the process runs. The socket file in the data folder is
        // taken as the sign that the window is ready for the test to go on.
        ASSERT_TRUE(waitFor([&] { return fs::exists(dataFolder() / "ruvo.socket"); }))
            << m_window.readAllStandardError().toStdString();
    }

    // The project folders whose saved document holds exactly these media.
    std::vector<fs::path> projectsWithMedia(std::size_t count) const {
        // With the error code, a projects folder that does not exist yet gives an empty range and
        // so no matches, which lets waitFor poll from the start.
        std::vector<fs::path> found;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(dataFolder() / "projects", error)) {
            try {
                if (readProject(entry.path()).media->size() == count) found.push_back(entry.path());
            } catch (const std::exception&) {
                // Not written yet.
            }
        }
        return found;
    }

    static std::size_t versionsOf(const fs::path& folder) {
        std::error_code error;
        const auto entries = fs::directory_iterator(folder / "versions", error);
        // A project without a versions folder counts as 0 versions.
        return error ? 0 : std::size_t(std::distance(fs::begin(entries), fs::end(entries)));
    }

    QProcess m_window;
};

TEST_F(OpenWith, StartedWithFilesTheWindowOpensThemInANewProject) {
    startWindow({fixturePath("clip_h264.mp4"), fixturePath("photo.jpg")});
    ASSERT_TRUE(waitFor([&] { return projectsWithMedia(2).size() == 1; }))
        << m_window.readAllStandardError().toStdString();
    const Project project = readProject(projectsWithMedia(2).front());
    EXPECT_EQ(project.tracks[*ruvo::findMainTrack(project)]->items.size(), 2u);
}

TEST_F(OpenWith, AFileOpenedWhileAWindowRunsBecomesANewProjectInThatWindow) {
    startWindow();
    // The same home gives this second process the data folder of the running window. It has to end
    // by itself with code 0, while the project appears through the first one.
    const ProgramRun second = runProgram(m_home.path(), {fixturePath("clip_h264.mp4")});
    EXPECT_EQ(second.code, 0) << second.err;
    ASSERT_TRUE(waitFor([&] { return projectsWithMedia(1).size() == 1; }))
        << m_window.readAllStandardError().toStdString();

    // A project folder handed over opens that project: opening keeps a
    // version of it.
    const fs::path made = makeProject({fixturePath("photo.jpg")});
    // Counted before the hand-over, so the test asks for an increase whatever number of versions
    // the creation left.
    const std::size_t before = versionsOf(made);
    EXPECT_EQ(runProgram(m_home.path(), {QString::fromStdString(made)}).code, 0);
    EXPECT_TRUE(waitFor([&] { return versionsOf(made) > before; }))
        << m_window.readAllStandardError().toStdString();
}

} // namespace
