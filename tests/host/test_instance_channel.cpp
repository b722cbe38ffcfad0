// The show channel between a second start and the running program, over a
// real local socket; and the real program started twice on one data folder,
// or ended by a signal.

#include "instance_channel.h"
#include "temp_folder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ruvo::host::askRunningInstanceToShow;
using ruvo::host::InstanceServer;

namespace {

// The asking side blocks, as the second program does; the server answers
// on this thread's event loop meanwhile.
bool askWhileServing(const fs::path& data, std::chrono::milliseconds timeout,
                     const std::vector<fs::path>& paths = {}) {
    auto asked = std::async(std::launch::async, [&] {
        return paths.empty() ? askRunningInstanceToShow(data, timeout)
                             : ruvo::host::askRunningInstanceToOpen(data, paths, timeout);
    });
    while (asked.wait_for(5ms) != std::future_status::ready)
        QCoreApplication::processEvents();
    return asked.get();
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The real program on a data folder under `root`, offscreen and with the
// dummy sound driver.
QProcessEnvironment programEnvironment(const fs::path& root) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", QString::fromStdString(root.string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((root / "config").string()));
    environment.insert("XDG_CACHE_HOME", QString::fromStdString((root / "cache").string()));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("SDL_AUDIODRIVER", "dummy");
    return environment;
}

// Whether a program on a data folder under `root` listens for later starts.
// The lock file is written beside the socket by renaming: files come and go.
bool listening(const fs::path& root) {
    std::error_code error;
    for (fs::recursive_directory_iterator entry(root, error), end; !error && entry != end;
         entry.increment(error))
        if (entry->path().filename() == "ruvo.socket") return true;
    return false;
}

// A data folder with the show channel listening in it.
struct Serving {
    TempFolder temp;
    fs::path data = [this] {
        fs::create_directories(temp.path() / "Ruvo");
        return temp.path() / "Ruvo";
    }();
    InstanceServer server{data};
    QSignalSpy shown{&server, &InstanceServer::showRequested};
};

// Every descriptor this process may open taken, under a soft limit lowered
// to a few above those open now; freed and the limit put back when it goes.
class DescriptorShortage {
  public:
    DescriptorShortage() {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = std::min<rlim_t>(m_saved.rlim_cur, highestOpen() + 16);
        setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            m_taken.push_back(fd);
        m_exhausted = errno == EMFILE;
    }
    ~DescriptorShortage() {
        for (const int fd : m_taken)
            ::close(fd);
        setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    bool exhausted() const { return m_exhausted; }

  private:
    static rlim_t highestOpen() {
        rlim_t highest = 0;
        for (const auto& entry : fs::directory_iterator("/proc/self/fd"))
            highest = std::max<rlim_t>(highest, std::stoul(entry.path().filename().string()));
        return highest;
    }
    rlimit m_saved{};
    std::vector<int> m_taken;
    bool m_exhausted = false;
};

// The interface thread's processor time while it serves events for `span`.
std::chrono::milliseconds busyWhileServing(std::chrono::milliseconds span) {
    const auto used = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    const auto before = used();
    // Nothing to wait for: the shortage lasts this long on purpose. The loop
    // sleeps in the event dispatcher unless something keeps waking it.
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
    return std::chrono::duration_cast<std::chrono::milliseconds>(used() - before);
}

} // namespace

TEST(InstanceChannel, TheRunningProgramIsAskedToShowItsWindow) {
    const TempFolder temp;
    const fs::path data = temp.path() / "Ruvo";
    fs::create_directories(data);
    EXPECT_FALSE(askWhileServing(data, 1s)) << "nobody listens yet";
    InstanceServer server(data);
    QSignalSpy shown(&server, &InstanceServer::showRequested);
    const auto others = fs::perms::group_all | fs::perms::others_all;
    EXPECT_EQ(fs::status(ruvo::host::instanceSocketPath(data)).permissions() & others,
              fs::perms::none);
    EXPECT_TRUE(askWhileServing(data, 1s));
    EXPECT_TRUE(waitFor([&] { return shown.count() == 1; }, 1s));
    EXPECT_TRUE(askWhileServing(data, 1s));
    EXPECT_TRUE(waitFor([&] { return shown.count() == 2; }, 1s));
}

TEST(InstanceChannel, AnyOtherRequestIsDroppedUnanswered) {
    const Serving serving;
    const fs::path& data = serving.data;
    const QSignalSpy& shown = serving.shown;
    QLocalSocket peer;
    peer.connectToServer(QString::fromStdString(ruvo::host::instanceSocketPath(data).string()));
    ASSERT_TRUE(peer.waitForConnected(1000));
    peer.write("GET / HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(waitFor([&] { return peer.state() == QLocalSocket::UnconnectedState; }, 3s));
    EXPECT_EQ(peer.readAll(), QByteArray());
    EXPECT_EQ(shown.count(), 0);
}

// The paths of an open request are names to check, never commands: only
// readable regular files and folders holding a project.json go on, in their
// order, and a name that reads like another request is just a missing file.
TEST(InstanceChannel, AnOpenRequestHandsOverOnlyReadableFilesAndProjectFolders) {
    Serving serving;
    QSignalSpy opened(&serving.server, &InstanceServer::openRequested);
    const fs::path given = serving.temp.path() / "dados";
    putFile(given / "clip.mp4", "video");
    putFile(given / "proyecto" / "project.json", "{}");
    fs::create_directories(given / "carpeta");
    ASSERT_EQ(::mkfifo((given / "tubo").c_str(), 0600), 0);
    fs::create_symlink(given / "tubo", given / "enlace.mp4");
    const std::vector<fs::path> asked = {given / "clip.mp4",   given / "tubo",
                                         given / "enlace.mp4", given / "falta.mp4",
                                         "relativo.mp4",       given / "proyecto",
                                         given / "carpeta",    given / "x\nruvo mostrar 1\n"};
    EXPECT_TRUE(askWhileServing(serving.data, 1s, asked));
    ASSERT_TRUE(waitFor([&] { return opened.count() == 1; }, 1s));
    EXPECT_EQ(opened.at(0).at(0).toStringList(),
              (QStringList{QString::fromStdString(given / "clip.mp4"),
                           QString::fromStdString(given / "proyecto")}));
    EXPECT_EQ(serving.shown.count(), 0);
}

// A request that arrives while the program has no descriptor left waits,
// is answered once one is free, and the channel stays open for later starts.
TEST(InstanceChannel, RunningOutOfDescriptorsPausesTheChannelWithoutClosingIt) {
    const Serving serving;
    const fs::path& data = serving.data;
    const QSignalSpy& shown = serving.shown;
    const fs::path path = ruvo::host::instanceSocketPath(data);
    // The asking side's descriptor is made before the shortage, as another
    // program's would be.
    const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ASSERT_GE(peer, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    {
        const DescriptorShortage shortage;
        ASSERT_TRUE(shortage.exhausted());
        ASSERT_EQ(::connect(peer, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
            << std::strerror(errno);
        ASSERT_EQ(::write(peer, "ruvo mostrar 1\n", 15), 15);
        // Accepting fails meanwhile; retrying without pause would keep the
        // thread busy the whole time.
        EXPECT_LT(busyWhileServing(1s), 300ms);
        EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << "the socket was removed";
        EXPECT_EQ(shown.count(), 0);
    }
    QByteArray answer;
    EXPECT_TRUE(waitFor(
        [&] {
            char got[8];
            const ssize_t n = ::read(peer, got, sizeof got);
            if (n > 0) answer.append(got, n);
            return answer.size() >= 3;
        },
        3s));
    ::close(peer);
    EXPECT_EQ(answer, QByteArray("ok\n"));
    EXPECT_TRUE(waitFor([&] { return shown.count() == 1; }, 1s));
    EXPECT_TRUE(askWhileServing(data, 1s));
    EXPECT_TRUE(waitFor([&] { return shown.count() == 2; }, 1s));
}

// A program left running from an earlier start on the same folder is asked
// to show itself; the second start ends at once, successfully.
TEST(InstanceChannel, ASecondStartOfTheProgramShowsTheFirstAndEnds) {
    const TempFolder temp;
    QProcess first;
    first.setProcessEnvironment(programEnvironment(temp.path()));
    first.start(RUVO_PROGRAM, {});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return listening(temp.path()); }, 20s))
        << first.readAllStandardError().toStdString();
    QProcess second;
    second.setProcessEnvironment(programEnvironment(temp.path()));
    QElapsedTimer clock;
    clock.start();
    second.start(RUVO_PROGRAM, {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    QByteArray log;
    EXPECT_TRUE(waitFor(
        [&] {
            log += first.readAllStandardError();
            return log.contains("otra ventana pidió mostrar esta");
        },
        5s))
        << log.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    first.terminate();
    if (!first.waitForFinished(5000)) first.kill();
    first.waitForFinished();
}

// A logout, `kill` or a closing terminal ends the program at once, and the
// data folder is free for the next start.
TEST(InstanceChannel, ATerminationSignalEndsTheProgramAndFreesItsFolder) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        const TempFolder temp;
        QProcess program;
        program.setProcessEnvironment(programEnvironment(temp.path()));
        program.start(RUVO_PROGRAM, {});
        ASSERT_TRUE(waitFor([&] { return listening(temp.path()); }, 20s))
            << program.readAllStandardError().toStdString();
        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(5000));
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        EXPECT_FALSE(listening(temp.path()));
        QProcess next;
        next.setProcessEnvironment(programEnvironment(temp.path()));
        next.start(RUVO_PROGRAM, {});
        EXPECT_TRUE(waitFor([&] { return listening(temp.path()); }, 20s))
            << next.readAllStandardError().toStdString();
        next.terminate();
        EXPECT_TRUE(next.waitForFinished(5000));
    }
}
