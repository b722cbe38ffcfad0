/*
 * Filters, trims and joins a project name into a file name, and cuts the suffix off again.
 */
#include "export_file_name.h"

#include <QRegularExpression>

namespace ruvo::exporting {

QString exportFileName(const QString& projectName) {
    QString kept;
    // Whole code points, since the two UTF-16 halves of a rarer letter would each fail the test
    // and be dropped.
    for (const char32_t c : projectName.toUcs4())
        if (QChar::isLetterOrNumber(c) || c == U' ' || c == U'_' || c == U'-')
            kept.append(QString::fromUcs4(&c, 1));
    // Trimmed after the filter, which can expose a space: "Viaje !" is "Viaje " by now.
    while (kept.startsWith(QLatin1Char(' ')))
        kept.remove(0, 1);
    while (kept.endsWith(QLatin1Char(' ')))
        kept.chop(1);
    static const QRegularExpression spaces(QStringLiteral(" +"));
    kept.replace(spaces, QStringLiteral("_"));
    return (kept.isEmpty() ? QStringLiteral("Ruvo") : kept) + QStringLiteral(".mp4");
}

QString withoutMp4Suffix(const QString& fileName) {
    return fileName.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive) ? fileName.chopped(4)
                                                                         : fileName;
}

} // namespace ruvo::exporting
