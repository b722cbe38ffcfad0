#pragma once

#include <QDateTime>
#include <QString>

namespace ruvo {

// How long ago the ISO 8601 time `iso` was, as the project cards say it:
// "justo ahora" under half a minute (and for times in the future), then
// "hace {m} min", "hace {h} h", "ayer", "hace {d} días", each count rounded
// to the nearest whole with halves going up. Empty for a time that does not
// read.
QString relativeTimeLabel(const QString& iso, const QDateTime& now);

// When a version was made, as the list of versions says it: as above under
// an hour ago, then the local time of day after "hoy" or "ayer", and further
// back the day and month before it ("5 mar 18:40"), with the year when it
// was another year.
QString versionTimeLabel(const QDateTime& then, const QDateTime& now);

} // namespace ruvo
