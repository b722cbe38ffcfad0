#pragma once

// The picker's accepted types ("video/*,image/*,audio/*" and the like) as
// the desktop file dialog's name filters.

#include "picked_files.h" // declaredMediaType, which the import owns

#include <QString>
#include <QStringList>

namespace ruvo {

// One filter naming the kinds with every file pattern the system's media
// types of those kinds have, in lower and upper case (phones write ".MOV"),
// then "Todos los archivos (*)".
QStringList fileDialogFilters(const QString& accept);

} // namespace ruvo
