#pragma once

// A count with its noun as the user reads it: "1 subtítulo", "3 subtítulos".

#include <QString>

namespace ruvo {

inline QString counted(qsizetype count, const QString& one, const QString& many) {
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

} // namespace ruvo
