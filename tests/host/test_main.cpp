#include <QApplication>

#include <gtest/gtest.h>

// The session bus connection that showing a file in the file manager opens
// lives in libdbus and Qt D-Bus until the process ends, past the leak
// checker's look; what those libraries keep is theirs.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libQt6DBus.so\nleak:libQt6Core.so\n";
}

// The save dialog needs a QApplication. Offscreen unless told otherwise, so
// the binary also runs without a display when CTest lists its tests.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
