#pragma once

// The captions job and the captions panel's model as QML types of this
// module. Both live in the captions library, which may not link Qt Qml, so
// they are registered here as foreign types; the program makes the one job
// and the panel makes its model.

#include "captions_job.h"
#include "captions_panel_model.h"

#include <QObject>
#include <QtQml/qqml.h>

namespace ruvo {

struct CaptionsJobType {
    Q_GADGET
    QML_FOREIGN(ruvo::captions::CaptionsJob)
    QML_NAMED_ELEMENT(CaptionsJob)
    QML_UNCREATABLE("El programa tiene un solo trabajo de subtítulos")
};

struct CaptionsPanelModelType {
    Q_GADGET
    QML_FOREIGN(ruvo::captions::CaptionsPanelModel)
    QML_NAMED_ELEMENT(CaptionsPanelModel)
    QML_UNCREATABLE("Lo crea el panel de subtítulos")
};

} // namespace ruvo
