#include <QGuiApplication>

#include <gtest/gtest.h>

// libx265, which libheif drives to write the HEIC test photo, keeps a
// global allocation it never frees; the leak checker of the sanitizer run
// is told to ignore that one library.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libx265.so\n";
}

// Image decoding and the queued replies need a Qt application; offscreen so
// the tests run without a display, and SDL's dummy audio driver since the
// machines have no sound card.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
