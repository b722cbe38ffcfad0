/*
 * Looks a panel kind up in one constant table to give its title and the QML view that draws it.
 * PanelFrame stores only the kind: title and view are worked out at each read, and kindChanged
 * tells QML to read both again.
 */
#include "panel_frame.h"

namespace ruvo {

namespace {

struct Kind {
    const char* kind;
    const char* title;
    const char* view; // "" when another area draws the panel
};
constexpr Kind kKinds[] = {
    {"speed", "Velocidad", "SpeedView.qml"},
    {"volume", "Volumen", "VolumeView.qml"},
    {"ratio", "Formato", "FormatView.qml"},
    {"canvas", "Lienzo", "CanvasView.qml"},
    {"textStyle", "Estilo de texto", "TextStyleView.qml"},
    {"filter", "Filtros", "FilterView.qml"},
    {"adjust", "Ajustar", "AdjustView.qml"},
    {"effect", "Efectos", "EffectView.qml"},
    {"anim", "Animación", "AnimView.qml"},
    {"transition", "Transición", "TransitionView.qml"},
    {"transform", "Transformar", "TransformView.qml"},
    {"audio", "Audio", "AudioView.qml"},
    {"sticker", "Stickers", "StickerView.qml"},
    {"record", "Grabar voz", "RecordView.qml"},
    {"captions", "Subtítulos automáticos", "CaptionsPanel.qml"},
};

const Kind* find(const QString& kind) {
    for (const auto& k : kKinds)
        if (kind == k.kind) return &k;
    return nullptr;
}

} // namespace

QString panelTitle(const QString& kind) {
    const Kind* k = find(kind);
    return k ? QString::fromUtf8(k->title) : QString();
}

void PanelFrame::setKind(const QString& kind) {
    // Setting the kind it already has emits nothing, so bindings on title and view do not run
    // again.
    if (kind == m_kind) return;
    m_kind = kind;
    emit kindChanged();
}

QUrl PanelFrame::view() const {
    const Kind* k = find(m_kind);
    // An entry with an empty view name gives an empty URL, just as an unknown kind does.
    return k && *k->view ? QUrl(QStringLiteral("qrc:/Ruvo/panels/") + k->view) : QUrl();
}

} // namespace ruvo
