#include "project_name.h"

namespace ruvo {

QString newProjectName(const QDateTime& local) {
    // Fixed here rather than taken from the system's locale data, whose
    // abbreviations vary between releases ("sep." or "sept").
    static const char* const months[] = {"ene", "feb", "mar",  "abr", "may", "jun",
                                         "jul", "ago", "sept", "oct", "nov", "dic"};
    const QDate date = local.date();
    return QStringLiteral("Video %1 %2 %3")
        .arg(date.day())
        .arg(QString::fromLatin1(months[date.month() - 1]))
        .arg(local.time().toString(QStringLiteral("HH:mm")));
}

} // namespace ruvo
