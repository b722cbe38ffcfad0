#include "project_name.h"

namespace ruvo {

QString dayAndMonth(const QDate& date) {
    // Fixed here rather than taken from the system's locale data, whose
    // abbreviations vary between releases ("sep." or "sept").
    static const char* const months[] = {"ene", "feb", "mar",  "abr", "may", "jun",
                                         "jul", "ago", "sept", "oct", "nov", "dic"};
    return QStringLiteral("%1 %2")
        .arg(date.day())
        .arg(QString::fromLatin1(months[date.month() - 1]));
}

QString newProjectName(const QDateTime& local) {
    return QStringLiteral("Video %1 %2")
        .arg(dayAndMonth(local.date()), local.time().toString(QStringLiteral("HH:mm")));
}

} // namespace ruvo
