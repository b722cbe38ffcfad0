#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// ONNX Runtime keeps global allocations it never frees; the leak checker
// of the sanitizer run is told to ignore that one library.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libonnxruntime.so\n";
}

// The worker, the download and the job deliver on a Qt event loop; caption
// lines are measured with fonts, which need a GUI application (offscreen
// unless told otherwise). Settings and the data folder go to a temporary
// home so no test touches the user's.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName("ruvo-captions-test");
    return RUN_ALL_TESTS();
}
