#pragma once

#include <QDateTime>
#include <QString>

namespace ruvo {

// "Video 20 dic 15:07": the local day and abbreviated month, then the 24-hour
// time, as Mexican Spanish writes them (September is "sept").
QString newProjectName(const QDateTime& local);

} // namespace ruvo
