#include <QApplication>

#include <gtest/gtest.h>

// The save dialog needs a QApplication. Offscreen unless told otherwise, so
// the binary also runs without a display when CTest lists its tests.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
