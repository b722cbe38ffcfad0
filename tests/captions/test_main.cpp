#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The worker, the download and the job deliver on a Qt event loop. Settings
// and the data folder go to a temporary home so no test touches the user's.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("ruvo-captions-test");
    return RUN_ALL_TESTS();
}
