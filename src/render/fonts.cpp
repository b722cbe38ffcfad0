#include "fonts.h"

#include <QFontDatabase>
#include <QStringList>

#include <mutex>

namespace ruvo::render {

void ensureFonts() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const char* file : {"Archivo_600SemiBold.ttf", "Archivo_600SemiBold_Italic.ttf",
                                 "Archivo_900Black.ttf", "Archivo_900Black_Italic.ttf"})
            QFontDatabase::addApplicationFont(QStringLiteral(":/ruvo_render/fonts/") + file);
    });
}

QFont textFont(int pixelSize, bool bold, bool italic) {
    QFont font;
    // Emoji inside a text fall back to the colour face, not to a black and
    // white system one.
    font.setFamilies({QStringLiteral("Archivo"), QStringLiteral("Noto Color Emoji")});
    font.setPixelSize(std::max(1, pixelSize));
    font.setWeight(bold ? QFont::Black : QFont::DemiBold);
    font.setItalic(italic);
    // Unhinted outlines keep measured widths proportional to the size, as a
    // browser's canvas text is.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont stickerFont(int pixelSize) {
    QFont font;
    font.setFamilies({"Noto Color Emoji", "Segoe UI Emoji", "Apple Color Emoji", "sans-serif"});
    font.setPixelSize(std::max(1, pixelSize));
    return font;
}

} // namespace ruvo::render
