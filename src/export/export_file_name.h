#pragma once

// The name an exported video is offered under. Pure; any thread.

#include <QString>

namespace ruvo::exporting {

// The project name kept to letters, numbers (any script), spaces, "_" and
// "-", trimmed, each run of spaces made one "_", then ".mp4"; "Ruvo.mp4"
// when nothing is left.
QString exportFileName(const QString& projectName);

// The file name without a final ".mp4", letter case ignored.
QString withoutMp4Suffix(const QString& fileName);

} // namespace ruvo::exporting
