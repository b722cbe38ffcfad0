#pragma once

// The export dialog's model as the QML type ExportDialog of this module. The
// model lives in the export library, which knows nothing of QML modules, so
// it is registered here as a foreign type.

#include "export_dialog.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ruvo {

struct ExportDialogType {
    Q_GADGET
    QML_FOREIGN(ruvo::exporting::ExportDialog)
    QML_NAMED_ELEMENT(ExportDialog)
    QML_UNCREATABLE("Se abre desde el editor con un proyecto")
};

} // namespace ruvo
