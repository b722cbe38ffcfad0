#include "relative_time.h"

#include <cmath>

namespace ruvo {

namespace {

long long roundHalfUp(double value) {
    return static_cast<long long>(std::floor(value + 0.5));
}

} // namespace

QString relativeTimeLabel(const QString& iso, const QDateTime& now) {
    const QDateTime then = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!then.isValid()) return {};
    const long long minutes = roundHalfUp(double(then.msecsTo(now)) / 60000.0);
    if (minutes < 1) return QStringLiteral("justo ahora");
    if (minutes < 60) return QStringLiteral("hace %1 min").arg(minutes);
    const long long hours = roundHalfUp(double(minutes) / 60.0);
    if (hours < 24) return QStringLiteral("hace %1 h").arg(hours);
    const long long days = roundHalfUp(double(hours) / 24.0);
    if (days == 1) return QStringLiteral("ayer");
    return QStringLiteral("hace %1 días").arg(days);
}

} // namespace ruvo
