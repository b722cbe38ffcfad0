#pragma once

// The layer over the preview picture: where it sits in the viewer, the
// selection box and guides it draws, and the pointer, corner and wheel
// events its view forwards, in layer pixels. Interface thread only.

#include "manipulation.h"
#include "transport_controller.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ruvo {

class ManipulationController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ruvo::TransportController* transport READ transport WRITE setTransport NOTIFY
                   transportChanged)
    Q_PROPERTY(QSizeF viewerSize READ viewerSize WRITE setViewerSize NOTIFY changed)
    // The margin between the viewer's edges and the box the picture is fitted
    // in; 0 when the viewer is the drawing surface itself.
    Q_PROPERTY(double inset READ inset WRITE setInset NOTIFY changed)
    Q_PROPERTY(double pixelRatio READ pixelRatio WRITE setPixelRatio NOTIFY changed)
    Q_PROPERTY(bool measured READ measured NOTIFY changed)
    Q_PROPERTY(QRectF layerRect READ layerRect NOTIFY changed)
    Q_PROPERTY(bool hasBox READ hasBox NOTIFY changed)
    // The selection box, centred at boxCentre, boxSize before its rotation.
    Q_PROPERTY(QPointF boxCentre READ boxCentre NOTIFY changed)
    Q_PROPERTY(QSizeF boxSize READ boxSize NOTIFY changed)
    Q_PROPERTY(double boxRotation READ boxRotation NOTIFY changed)
    Q_PROPERTY(QPointF corner READ corner NOTIFY changed)
    Q_PROPERTY(bool verticalGuide READ verticalGuide NOTIFY changed)
    Q_PROPERTY(bool horizontalGuide READ horizontalGuide NOTIFY changed)
  public:
    explicit ManipulationController(QObject* parent = nullptr);
    ~ManipulationController() override;

    TransportController* transport() const { return m_transport; }
    // Works on the transport's store, pausing and playing with its play command.
    void setTransport(TransportController* transport);
    // Works on `store` directly, for hosts without a transport controller.
    void attach(EditorStore& store, std::function<void()> togglePlay,
                std::unique_ptr<RestartableTimer> wheelTimer);

    QSizeF viewerSize() const { return m_viewer; }
    void setViewerSize(QSizeF size);
    double inset() const { return m_inset; }
    void setInset(double inset);
    double pixelRatio() const { return m_pixelRatio; }
    void setPixelRatio(double ratio);

    bool measured() const { return m_rect.has_value() && m_manipulation; }
    QRectF layerRect() const { return m_rect.value_or(QRectF()); }
    bool hasBox() const { return m_box.has_value(); }
    QPointF boxCentre() const;
    QSizeF boxSize() const;
    double boxRotation() const { return m_box ? m_box->rot : 0; }
    QPointF corner() const;
    bool verticalGuide() const;
    bool horizontalGuide() const;

    // Pointer ids are the view's; positions are in layer pixels. A cancel
    // (the window took the pointer away) ends like a release.
    Q_INVOKABLE void press(int pointer, double x, double y);
    Q_INVOKABLE void move(int pointer, double x, double y);
    Q_INVOKABLE void release(int pointer);
    Q_INVOKABLE void pressCorner(int pointer, double x, double y);
    Q_INVOKABLE void moveCorner(int pointer, double x, double y);
    Q_INVOKABLE void releaseCorner(int pointer);
    // The wheel's angle delta in eighths of a degree, one step per notch of
    // 120; a purely sideways turn counts by its x.
    Q_INVOKABLE void wheel(double dx, double dy, bool shift);

  signals:
    void transportChanged();
    void changed();

  private:
    void detach();
    // Re-reads the layer rectangle and the selection box; `changed` when any
    // of what the view draws moved.
    void refresh();
    // Hands an event to the gestures, then re-reads what they show.
    template <class Event> void forward(Event event) {
        if (!m_manipulation) return;
        event(*m_manipulation);
        refresh();
    }

    TransportController* m_transport = nullptr;
    EditorStore* m_store = nullptr;
    StoreSubscription m_subscription;
    std::unique_ptr<stage::Manipulation> m_manipulation;
    QSizeF m_viewer;
    double m_inset = stage::kViewerInset;
    double m_pixelRatio = 1;
    std::optional<QRectF> m_rect;
    std::optional<stage::HitBox> m_box;
    bool m_guides[2] = {false, false};
    static constexpr double kWheelNotch = 120;
    double m_wheelRest = 0; // turned since the last step, under a notch
};

} // namespace ruvo
