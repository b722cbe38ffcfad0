#include <QCoreApplication>

#include <gtest/gtest.h>

// The worker, the download and the job deliver on a Qt event loop.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
