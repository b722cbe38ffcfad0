#include <QGuiApplication>

#include <gtest/gtest.h>

// Store replies arrive through the event loop, and icons are painted with
// fonts and images, so the tests need a GUI application (offscreen).
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
