/*
 * Puts a past moment into Spanish words, for the project cards and for the list of versions. Both
 * labels start from rounded minutes and share their wording under an hour; after that one counts
 * elapsed hours and days, while the other goes by the local calendar day.
 */
#include "relative_time.h"

#include "project_name.h"

#include <cmath>

namespace ruvo {

namespace {

// Halves go up for negative values too: -0.5 gives 0, where std::round would give -1.
long long roundHalfUp(double value) {
    return static_cast<long long>(std::floor(value + 0.5));
}

// Negative when `then` lies after `now`, which recentLabel shows as "justo ahora".
long long minutesBetween(const QDateTime& then, const QDateTime& now) {
    return roundHalfUp(double(then.msecsTo(now)) / 60000.0);
}

// "justo ahora" or "hace {m} min", for under an hour.
QString recentLabel(long long minutes) {
    if (minutes < 1) return QStringLiteral("justo ahora");
    return QStringLiteral("hace %1 min").arg(minutes);
}

} // namespace

QString relativeTimeLabel(const QString& iso, const QDateTime& now) {
    const QDateTime then = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!then.isValid()) return {};
    const long long minutes = minutesBetween(then, now);
    if (minutes < 60) return recentLabel(minutes);
    // Each unit is rounded from the one before, already rounded: 89 minutes give 1 h and 90 give 2
    // h, while 1410 minutes become 24 hours, so one day and "ayer".
    const long long hours = roundHalfUp(double(minutes) / 60.0);
    if (hours < 24) return QStringLiteral("hace %1 h").arg(hours);
    const long long days = roundHalfUp(double(hours) / 24.0);
    if (days == 1) return QStringLiteral("ayer");
    return QStringLiteral("hace %1 días").arg(days);
}

QString versionTimeLabel(const QDateTime& then, const QDateTime& now) {
    const long long minutes = minutesBetween(then, now);
    if (minutes < 60) return recentLabel(minutes);
    const QDateTime local = then.toLocalTime();
    const QString time = local.time().toString(QStringLiteral("HH:mm"));
    // Days are compared by date, not by elapsed time: 23:00 seen at 01:00 is "ayer", though only
    // two hours have passed.
    const QDate day = local.date(), today = now.toLocalTime().date();
    if (day == today) return QStringLiteral("hoy ") + time;
    if (day == today.addDays(-1)) return QStringLiteral("ayer ") + time;
    if (day.year() == today.year()) return dayAndMonth(day) + ' ' + time;
    return QStringLiteral("%1 %2 %3").arg(dayAndMonth(day)).arg(day.year()).arg(time);
}

} // namespace ruvo
