/*
 * Makes Spanish of Spain the default locale, then loads Qt's own texts and installs them on the
 * application.
 */
#include "spanish_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

namespace ruvo {

bool installSpanishTranslations(QCoreApplication& application) {
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    // Set before the load, so dates and numbers follow Spanish even when the translation file is
    // missing.
    QLocale::setDefault(spanish);
    auto* translator = new QTranslator(&application);
    // Tries names from the most specific down, such as qtbase_es_ES before qtbase_es.
    if (!translator->load(spanish, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        std::fprintf(stderr, "[idioma] no se encontró qtbase_es.qm\n");
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace ruvo
