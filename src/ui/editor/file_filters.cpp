/*
 * Builds the dialog's filter strings by reducing each accepted type to the part before its slash
 * and collecting the patterns of the system's media types that share that part. The same prefixes,
 * in the order given, also form the filter's Spanish label.
 */
#include "file_filters.h"

#include <QMimeDatabase>

#include <set>

namespace ruvo {

namespace {

// A prefix other than video and image is labelled audio. Only the first kind is capitalised, as it
// opens the label.
QString kindLabel(const QString& prefix, bool first) {
    const QString label = prefix == QLatin1String("video")   ? QStringLiteral("videos")
                          : prefix == QLatin1String("image") ? QStringLiteral("fotos")
                                                             : QStringLiteral("audio");
    return first ? label.left(1).toUpper() + label.mid(1) : label;
}

} // namespace

QStringList fileDialogFilters(const QString& accept) {
    QStringList prefixes;
    for (const QString& type : accept.split(QLatin1Char(','), Qt::SkipEmptyParts))
        prefixes.append(type.trimmed().section(QLatin1Char('/'), 0, 0));
    QString label;
    for (int i = 0; i < prefixes.size(); ++i) {
        // The last kind is joined with " y " and those before it with commas: three kinds give
        // "Videos, fotos y audio", two give "Videos y fotos".
        if (i > 0) label += i + 1 == prefixes.size() ? QStringLiteral(" y ") : QStringLiteral(", ");
        label += kindLabel(prefixes[i], i == 0);
    }
    // Media types can share a pattern; the set keeps one of each and fixes their order.
    std::set<QString> patterns;
    for (const QMimeType& type : QMimeDatabase().allMimeTypes()) {
        if (!prefixes.contains(type.name().section(QLatin1Char('/'), 0, 0))) continue;
        for (const QString& glob : type.globPatterns()) {
            if (!glob.startsWith(QLatin1String("*."))) continue;
            patterns.insert(glob.toLower());
            patterns.insert(glob.toUpper().replace(0, 1, QLatin1Char('*')));
        }
    }
    QStringList globs(patterns.begin(), patterns.end());
    return {label + QStringLiteral(" (") + globs.join(QLatin1Char(' ')) + QLatin1Char(')'),
            QStringLiteral("Todos los archivos (*)")};
}

} // namespace ruvo
