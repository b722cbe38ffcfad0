// The termination signals turned into a Qt signal, sent by kill() from
// another thread as a logout's would come.

#include "host_error.h"
#include "quit_signals.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <unistd.h>

using ruvo::host::QuitSignals;

namespace {

// With a null new action sigaction only reports the current one and changes nothing.
void (*handlerOf(int signal))(int) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

} // namespace

TEST(QuitSignals, EachSignalArrivesOnTheThreadThatListens) {
    QuitSignals quit;
    QSignalSpy received(&quit, &QuitSignals::received);
    for (const int signal : QuitSignals::kSignals) {
        SCOPED_TRACE(signal);
        received.clear();
        std::thread([signal] { ::kill(::getpid(), signal); }).join();
        // wait() sees only emissions that come while it runs, so one already recorded has to be
        // counted first or the test would time out.
        ASSERT_TRUE(received.count() == 1 || received.wait(2000));
        EXPECT_EQ(received.count(), 1);
        EXPECT_EQ(received.at(0).at(0).toInt(), signal);
    }
}

TEST(QuitSignals, GoingPutsBackTheHandlersItReplaced) {
    // Ignoring is not the default, so a destructor that merely reset SIGHUP to the default would
    // fail below.
    const auto before = std::signal(SIGHUP, SIG_IGN);
    {
        const QuitSignals quit;
        EXPECT_NE(handlerOf(SIGHUP), SIG_IGN);
        // A constructor that throws gets no destructor call, so it must refuse before it touches
        // any handler.
        EXPECT_THROW(QuitSignals(), ruvo::host::HostError) << "one per process";
        EXPECT_NE(handlerOf(SIGHUP), SIG_IGN) << "the refused one took nothing";
    }
    EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
    EXPECT_EQ(handlerOf(SIGTERM), SIG_DFL);
    std::signal(SIGHUP, before);
}
