// The show channel between a second start and the running program, over a
// real local socket; and the real program started twice on one data folder.

#include "instance_channel.h"
#include "temp_folder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>

#include <chrono>
#include <future>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ruvo::host::askRunningInstanceToShow;
using ruvo::host::InstanceServer;

namespace {

// The asking side blocks, as the second program does; the server answers
// on this thread's event loop meanwhile.
bool askWhileServing(const fs::path& data, std::chrono::milliseconds timeout) {
    auto asked = std::async(std::launch::async,
                            [&] { return askRunningInstanceToShow(data, timeout); });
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
    const TempFolder temp;
    const fs::path data = temp.path() / "Ruvo";
    fs::create_directories(data);
    InstanceServer server(data);
    QSignalSpy shown(&server, &InstanceServer::showRequested);
    QLocalSocket peer;
    peer.connectToServer(QString::fromStdString(ruvo::host::instanceSocketPath(data).string()));
    ASSERT_TRUE(peer.waitForConnected(1000));
    peer.write("GET / HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(waitFor([&] { return peer.state() == QLocalSocket::UnconnectedState; }, 3s));
    EXPECT_EQ(peer.readAll(), QByteArray());
    EXPECT_EQ(shown.count(), 0);
}

// A program left running from an earlier start on the same folder is asked
// to show itself; the second start ends at once, successfully.
TEST(InstanceChannel, ASecondStartOfTheProgramShowsTheFirstAndEnds) {
    const TempFolder temp;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", QString::fromStdString(temp.path().string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((temp.path() / "config").string()));
    environment.insert("XDG_CACHE_HOME", QString::fromStdString((temp.path() / "cache").string()));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("SDL_AUDIODRIVER", "dummy");
    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(RUVO_PROGRAM, {});
    ASSERT_TRUE(first.waitForStarted());
    // The lock file is written beside it by renaming: files come and go.
    const auto listening = [&] {
        std::error_code error;
        for (fs::recursive_directory_iterator entry(temp.path(), error), end;
             !error && entry != end; entry.increment(error))
            if (entry->path().filename() == "ruvo.socket") return true;
        return false;
    };
    ASSERT_TRUE(waitFor(listening, 20s)) << first.readAllStandardError().toStdString();
    QProcess second;
    second.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    second.start(RUVO_PROGRAM, {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    QByteArray log;
    EXPECT_TRUE(waitFor([&] {
        log += first.readAllStandardError();
        return log.contains("otra ventana pidió mostrar esta");
    }, 5s)) << log.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    first.terminate();
    if (!first.waitForFinished(5000)) first.kill();
    first.waitForFinished();
}
