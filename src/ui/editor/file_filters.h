#pragma once

// The picker's accepted types ("video/*,image/*,audio/*" and the like) as
// the desktop file dialog's name filters.

#include <QString>
#include <QStringList>

namespace ruvo {

// One filter naming the kinds with every file pattern the system's media
// types of those kinds have, in lower and upper case (phones write ".MOV"),
// then "Todos los archivos (*)".
QStringList fileDialogFilters(const QString& accept);

// The media type the system gives a file by its name, "" when unknown.
QString declaredMediaType(const QString& path);

} // namespace ruvo
