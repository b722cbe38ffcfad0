#pragma once

#include <QDateTime>
#include <QString>

namespace ruvo {

// "Video 20 dic 15:07": the local day and abbreviated month, then the 24-hour
// time, as Mexican Spanish writes them (September is "sept").
QString newProjectName(const QDateTime& local);

// "20 dic": the day and the abbreviated month of that name.
QString dayAndMonth(const QDate& date);

} // namespace ruvo
