/*
 * Joins a stage::Manipulation to an editor store and a view. Viewer measurements, store
 * notifications and pointer events all end in refresh(), which recomputes the layer rectangle,
 * hands its size to the manipulation, reads the box and guides back and emits changed() only when
 * one of them differs. The store pointer, the subscription and the manipulation live and die
 * together: attach() sets all three and detach() clears them.
 */
#include "manipulation_controller.h"

#include <cmath>

namespace ruvo {

ManipulationController::ManipulationController(QObject* parent) : QObject(parent) {}

// Member destructors alone would destroy the manipulation before the subscription, because it is
// declared later. detach() ends the subscription first, so no refresh() can meet a half-destroyed
// object.
ManipulationController::~ManipulationController() {
    detach();
}

// attach() ends in a refresh(), but detach() leaves the last rectangle and box in place. That is
// why the null branch refreshes by itself: otherwise the view would keep drawing a box for a store
// that is gone.
void ManipulationController::setTransport(TransportController* transport) {
    if (transport == m_transport) return;
    m_transport = transport;
    if (transport) {
        attach(
            transport->store(), [transport] { transport->togglePlay(); },
            std::make_unique<QtRestartableTimer>());
    } else {
        detach();
        refresh();
    }
    emit transportChanged();
}

void ManipulationController::attach(EditorStore& store, std::function<void()> togglePlay,
                                    std::unique_ptr<RestartableTimer> wheelTimer) {
    detach();
    m_store = &store;
    m_manipulation = std::make_unique<stage::Manipulation>(store, std::move(wheelTimer),
                                                           std::move(togglePlay));
    // Subscribed only after the manipulation exists, since the callback's refresh() reads the box
    // and guides from it.
    m_subscription = store.subscribe([this] { refresh(); });
    refresh();
}

void ManipulationController::detach() {
    if (!m_store) return;
    m_subscription.reset();
    m_manipulation.reset();
    m_store = nullptr;
}

void ManipulationController::setViewerSize(QSizeF size) {
    if (size == m_viewer) return;
    m_viewer = size;
    refresh();
}

void ManipulationController::setInset(double inset) {
    if (inset == m_inset) return;
    m_inset = inset;
    refresh();
}

void ManipulationController::setPixelRatio(double ratio) {
    if (ratio == m_pixelRatio) return;
    m_pixelRatio = ratio;
    refresh();
}

QPointF ManipulationController::boxCentre() const {
    return m_box ? QPointF(m_box->cx, m_box->cy) : QPointF();
}

// Without a box this is a default QSizeF, whose sides are -1 and not 0; hasBox() tells the two
// cases apart.
QSizeF ManipulationController::boxSize() const {
    return m_box ? QSizeF(m_box->w, m_box->h) : QSizeF();
}

QPointF ManipulationController::corner() const {
    return m_box ? stage::cornerOf(*m_box) : QPointF();
}

bool ManipulationController::verticalGuide() const {
    return m_manipulation && m_manipulation->verticalGuide();
}

bool ManipulationController::horizontalGuide() const {
    return m_manipulation && m_manipulation->horizontalGuide();
}

void ManipulationController::refresh() {
    std::optional<QRectF> rect;
    if (m_store && m_store->project()) {
        const auto& canvas = (*m_store->project())->canvas;
        rect = stage::layerRect(m_viewer, m_inset, canvas.width, canvas.height);
    }
    std::optional<stage::HitBox> box;
    if (m_manipulation) {
        // The layer must be set before the box is read, because the box is expressed in that
        // layer's pixels. Without a rectangle the size passed is a default QSizeF, with sides of
        // -1.
        m_manipulation->setLayer(rect ? rect->size() : QSizeF(), m_pixelRatio);
        box = m_manipulation->selectedBox();
    }
    const bool guides[2] = {verticalGuide(), horizontalGuide()};
    if (rect == m_rect && box == m_box && guides[0] == m_guides[0] && guides[1] == m_guides[1])
        return;
    // Stored before the signal, so that handlers reading the properties see the new values.
    m_rect = rect;
    m_box = box;
    m_guides[0] = guides[0];
    m_guides[1] = guides[1];
    emit changed();
}

void ManipulationController::press(int pointer, double x, double y) {
    forward([&](auto& m) { m.press(pointer, {x, y}); });
}

void ManipulationController::move(int pointer, double x, double y) {
    forward([&](auto& m) { m.move(pointer, {x, y}); });
}

void ManipulationController::release(int pointer) {
    forward([&](auto& m) { m.release(pointer); });
}

void ManipulationController::pressCorner(int pointer, double x, double y) {
    forward([&](auto& m) { m.pressCorner(pointer, {x, y}); });
}

void ManipulationController::moveCorner(int pointer, double x, double y) {
    forward([&](auto& m) { m.moveCorner(pointer, {x, y}); });
}

void ManipulationController::releaseCorner(int pointer) {
    forward([&](auto& m) { m.releaseCorner(pointer); });
}

void ManipulationController::wheel(double dx, double dy, bool shift) {
    // A wheel notch is 120; touchpads and fine wheels send parts of one, which
    // add up to steps, so a swipe does not turn into dozens of steps.
    const double delta = dy != 0 ? dy : dx;
    if (delta == 0) return;
    // A turn the other way drops what was left over: after +80 a delta of -50 leaves -50, not +30,
    // so the reverse step comes after a full notch of its own.
    if ((delta > 0) != (m_wheelRest > 0)) m_wheelRest = 0;
    m_wheelRest += delta;
    // One large delta can give several steps: 300 makes two and leaves 60 for the next event.
    while (std::abs(m_wheelRest) >= kWheelNotch) {
        const bool up = m_wheelRest > 0;
        m_wheelRest -= up ? kWheelNotch : -kWheelNotch;
        forward([&](auto& m) { m.wheel(up, shift); });
    }
}

} // namespace ruvo
