#include <QCoreApplication>

#include <gtest/gtest.h>

// Store replies arrive through the event loop, so the tests need one.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
