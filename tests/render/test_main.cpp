#include "fonts.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

// Fonts need a GUI application; tests run it on the offscreen platform.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    ruvo::render::ensureFonts();
    return RUN_ALL_TESTS();
}
