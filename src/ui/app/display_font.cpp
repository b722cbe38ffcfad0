#include "display_font.h"

#include "fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QTimer>

namespace ruvo {

namespace {

const char* const otherFaces[] = {
    ":/fonts/Archivo_600SemiBold.ttf", ":/fonts/Archivo_600SemiBold_Italic.ttf",
    ":/fonts/Archivo_900Black_Italic.ttf", ":/fonts/JetBrainsMono-Regular.ttf"};

} // namespace

DisplayFont::DisplayFont(QString file, QObject* parent)
    : QObject(parent), m_file(std::move(file)) {}

void DisplayFont::request() {
    QTimer::singleShot(0, this, [this] {
        const int id = QFontDatabase::addApplicationFont(m_file);
        m_loaded = id >= 0 && QFontDatabase::applicationFontFamilies(id).contains("Archivo");
        if (!m_loaded) qWarning("[fuente] no se pudo cargar %s", qPrintable(m_file));
        for (const char* face : otherFaces)
            if (QFontDatabase::addApplicationFont(QString::fromLatin1(face)) < 0)
                qWarning("[fuente] no se pudo cargar %s", face);
        // Frames drawn for the export use the renderer's own faces; they are
        // registered here, on the interface thread, before any drawing thread
        // can ask for them.
        render::ensureFonts();
        // The system's fallback draws some emoji in black and white.
        if (!QFont::substitutes("Archivo").contains("Noto Color Emoji"))
            QFont::insertSubstitution("Archivo", "Noto Color Emoji");
        m_settled = true;
        emit settledChanged();
    });
}

} // namespace ruvo
