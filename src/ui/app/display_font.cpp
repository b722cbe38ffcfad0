#include "display_font.h"

#include <QFontDatabase>
#include <QTimer>

namespace ruvo {

DisplayFont::DisplayFont(QString file, QObject* parent)
    : QObject(parent), m_file(std::move(file)) {}

void DisplayFont::request() {
    QTimer::singleShot(0, this, [this] {
        const int id = QFontDatabase::addApplicationFont(m_file);
        m_loaded = id >= 0 && QFontDatabase::applicationFontFamilies(id).contains("Archivo");
        if (!m_loaded) qWarning("[fuente] no se pudo cargar %s", qPrintable(m_file));
        m_settled = true;
        emit settledChanged();
    });
}

} // namespace ruvo
