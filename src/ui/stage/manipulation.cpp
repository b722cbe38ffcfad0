/*
 * Turns pointer, corner handle and wheel input into changes of an item's transform. m_gesture
 * holds the one open gesture; press or pressCorner starts it with the item's transform and a
 * project snapshot, the moves recompute the transform from that start through setTransform, and
 * finishGesture commits the snapshot. Wheel steps follow a separate path, with m_wheelBefore as
 * their snapshot and a timer that ends the burst. Presses close an open burst first. While the
 * store is playing, a press only calls the play toggle, and the wheel does nothing.
 */
#include "manipulation.h"

#include "finders.h"

#include <algorithm>

namespace ruvo::stage {

// The canvas draws on m_measureTarget, which is declared before m_measure and so is built before
// it and destroyed after it. Keep that order.
Manipulation::Manipulation(EditorStore& store, std::unique_ptr<RestartableTimer> wheelTimer,
                           std::function<void()> togglePlay)
    : m_store(store), m_wheelTimer(std::move(wheelTimer)), m_togglePlay(std::move(togglePlay)),
      m_measure(std::make_unique<render::Canvas>(m_measureTarget)) {}

Manipulation::~Manipulation() {
    // Leaving the layer must not strand a live change outside the history,
    // where it would be neither undoable nor saved.
    finishGesture();
    finishWheel();
}

// Nothing is recomputed here: size and ratio are part of the cache key, so the next call of
// boxes() notices the change.
void Manipulation::setLayer(QSizeF size, double pixelRatio) {
    m_layer = size;
    m_pixelRatio = pixelRatio;
}

const std::vector<HitBox>& Manipulation::boxes() {
    const auto& project = m_store.project();
    const BoxKey key{project ? project->identity() : nullptr, m_store.playhead(),
                     m_store.playing(), m_layer, m_pixelRatio};
    // The key covers everything the boxes depend on, so repeated calls during a drag or a repaint
    // cost nothing until one of them changes. A new input to hitBoxes must join the key, or stale
    // boxes would be returned.
    if (key == m_boxKey) return m_boxes;
    m_boxKey = key;
    m_boxes.clear();
    if (project && !m_store.playing() && !m_layer.isEmpty())
        m_boxes = hitBoxes(**project, m_store.playhead(), m_layer, m_pixelRatio, *m_measure);
    return m_boxes;
}

// Searches boxes(), so there is no result during playback, or when the selected item has no box at
// the playhead.
std::optional<HitBox> Manipulation::selectedBox() {
    const auto& selected = m_store.selectedId();
    if (!selected) return std::nullopt;
    for (const HitBox& box : boxes())
        if (box.id == *selected) return box;
    return std::nullopt;
}

// A tap counts as open too, although it changes nothing in the project.
bool Manipulation::gestureOpen() const {
    return !std::holds_alternative<std::monostate>(m_gesture);
}

// Empty without a project or when the id is no longer in it. Callers use this as their check that
// an item can still be manipulated.
std::optional<Transform> Manipulation::transformOf(const std::string& id) const {
    const auto& project = m_store.project();
    if (!project) return std::nullopt;
    const auto location = findItem(**project, id);
    if (!location) return std::nullopt;
    return std::visit([](const auto& item) { return item.transform; }, *location->item);
}

void Manipulation::setTransform(const std::string& id, const Transform& transform) {
    m_store.live([&](Project& project) {
        // Looked up afresh in the project being changed, since the item may have gone since the
        // gesture began; then nothing is written.
        const auto location = findItem(project, id);
        if (!location) return;
        Item& item = project.tracks[location->track].write().items[location->index].write();
        std::visit([&](auto& it) { it.transform = transform; }, item);
    });
}

Manipulation::Pointers::iterator Manipulation::findPointer(int pointer) {
    return std::find_if(m_pointers.begin(), m_pointers.end(),
                        [&](const auto& p) { return p.first == pointer; });
}

// Call only after transformOf(id) has given a value, as both callers do: the transform and the
// project are dereferenced unchecked.
Manipulation::Move Manipulation::startMove(int pointer, const std::string& id, QPointF at) const {
    return Move{pointer, id, at, *transformOf(id), *m_store.project(), false};
}

void Manipulation::press(int pointer, QPointF at) {
    // A press ends a wheel burst, so the two never share an undo step.
    finishWheel();
    // The pointer is not recorded here, so its later moves and its release find nothing and are
    // ignored.
    if (m_store.playing()) {
        m_togglePlay();
        return;
    }
    // The corner handle holds the gesture; other fingers wait for it to end.
    if (!m_store.project() || m_layer.isEmpty() || std::holds_alternative<Corner>(m_gesture))
        return;
    m_pointers.emplace_back(pointer, at);
    // Further fingers are recorded but start nothing. While they are down, move() leaves a pinch
    // or a drag where it is.
    if (m_pointers.size() > 2) return;
    if (m_pointers.size() == 2) {
        const auto& selected = m_store.selectedId();
        const auto from = selected ? transformOf(*selected) : std::nullopt;
        // Without a selected item to pinch, whatever the first finger began stays open.
        if (!from) return;
        // A move already under way is its own step; the pinch starts after it.
        if (std::holds_alternative<Move>(m_gesture)) finishGesture();
        const QPointF a = m_pointers[0].second, b = m_pointers[1].second;
        m_gesture = Pinch{m_pointers[0].first, m_pointers[1].first, *selected,
                          distanceBetween(a, b), angleBetween(a, b), *from, *m_store.project()};
        return;
    }
    const HitBox* target = pickTarget(boxes(), at, m_store.selectedId());
    if (!target) {
        m_gesture = Tap{pointer, at};
        return;
    }
    // Copied, because target points into the cached boxes, which a later call of boxes() may
    // replace.
    const std::string id = target->id;
    if (m_store.selectedId() != id) m_store.select(id);
    if (transformOf(id)) m_gesture = startMove(pointer, id, at);
}

void Manipulation::move(int pointer, QPointF at) {
    const auto down = findPointer(pointer);
    if (down == m_pointers.end()) return;
    down->second = at;
    if (auto* tap = std::get_if<Tap>(&m_gesture)) {
        // Once set, this stays set, so a finger that wanders off and comes back does not count as
        // a tap.
        if (tap->pointer == pointer && distanceBetween(tap->start, at) > kTapSlop)
            tap->moved = true;
    } else if (auto* move = std::get_if<Move>(&m_gesture)) {
        if (m_pointers.size() > 1 || move->pointer != pointer) return;
        // Small jitter does not shift the item. After the threshold has been passed once, the item
        // follows the pointer even back to its starting point.
        if (!move->moved && distanceBetween(move->start, at) < kMoveThreshold) return;
        move->moved = true;
        Transform next = move->from;
        bool snappedX = false, snappedY = false;
        // The frame is 2 units wide, so on a layer 400 pixels wide a drag of 50 pixels adds 2 * 50
        // / 400 = 0.25. Counting from the start of the drag, not from the last shown value, lets
        // the item leave a snapped centre again.
        next.x = snapCentre(move->from.x + 2 * (at.x() - move->start.x()) / m_layer.width(),
                            &snappedX);
        next.y = snapCentre(move->from.y + 2 * (at.y() - move->start.y()) / m_layer.height(),
                            &snappedY);
        showGuides(snappedX, snappedY);
        setTransform(move->id, next);
    } else if (auto* pinch = std::get_if<Pinch>(&m_gesture)) {
        if (m_pointers.size() != 2) return;
        const QPointF a = m_pointers[0].second, b = m_pointers[1].second;
        // Fingers that were 200 pixels apart and are now 300 apart give a ratio of 1.5. The lower
        // bound of 1 avoids dividing by zero when both went down on the same point.
        scaleAndTurn(pinch->id, pinch->from, distanceBetween(a, b) / std::max(1.0, pinch->distance),
                     angleBetween(a, b) - pinch->angle);
    }
}

// Takes the total ratio and turn since the gesture began, applied to the transform of that moment,
// so clamping and snapping do not add up from one event to the next.
void Manipulation::scaleAndTurn(const std::string& id, const Transform& from, double ratio,
                                double turn) {
    Transform next = from;
    next.scale = clampScale(from.scale * ratio);
    next.rotation = snapRotation(from.rotation + turn);
    setTransform(id, next);
}

void Manipulation::release(int pointer) {
    const auto down = findPointer(pointer);
    if (down == m_pointers.end()) return;
    m_pointers.erase(down);
    if (const auto* pinch = std::get_if<Pinch>(&m_gesture)) {
        // Lifting a finger that is not part of the pinch leaves the pinch open.
        if (pointer != pinch->first && pointer != pinch->second) return;
        const int remaining = pointer == pinch->first ? pinch->second : pinch->first;
        // finishGesture empties m_gesture, which ends the life of what pinch points to, so the id
        // and the remaining finger are copied first.
        const std::string id = pinch->id;
        finishGesture();
        const auto still = findPointer(remaining);
        // The finger still down goes on as a drag from where it is now, with a snapshot of its
        // own, and so as a separate undo step.
        if (still != m_pointers.end() && transformOf(id))
            m_gesture = startMove(remaining, id, still->second);
        return;
    }
    // A tap or a drag ends when the last finger lifts, not the first.
    if (!m_pointers.empty()) return;
    if (const auto* tap = std::get_if<Tap>(&m_gesture); tap && !tap->moved) {
        m_gesture = std::monostate{};
        // A tap on an empty spot first clears the selection; only with nothing selected does it
        // toggle playback.
        if (m_store.selectedId())
            m_store.select(std::nullopt);
        else
            m_togglePlay();
        return;
    }
    finishGesture();
}

void Manipulation::pressCorner(int pointer, QPointF at) {
    finishWheel();
    if (m_store.playing()) {
        m_togglePlay();
        return;
    }
    const auto box = selectedBox();
    // The handle's pointer is kept in the gesture and not in m_pointers, so its events must come
    // through moveCorner and releaseCorner. Any other open gesture, even a tap, keeps the handle
    // from starting.
    if (!box || gestureOpen()) return;
    const auto from = transformOf(box->id);
    if (!from) return;
    const QPointF centre(box->cx, box->cy);
    m_gesture = Corner{pointer, box->id, centre, distanceBetween(centre, at), angleBetween(centre, at),
                       *from, *m_store.project()};
}

void Manipulation::moveCorner(int pointer, QPointF at) {
    const auto* corner = std::get_if<Corner>(&m_gesture);
    if (!corner || corner->pointer != pointer) return;
    // Works like a pinch with one finger fixed at the box's centre: a handle dragged from 100 to
    // 150 pixels away scales by 1.5.
    scaleAndTurn(corner->id, corner->from,
                 distanceBetween(corner->centre, at) / std::max(1.0, corner->distance),
                 angleBetween(corner->centre, at) - corner->angle);
}

void Manipulation::releaseCorner(int pointer) {
    const auto* corner = std::get_if<Corner>(&m_gesture);
    if (corner && corner->pointer == pointer) finishGesture();
}

void Manipulation::wheel(bool up, bool shift) {
    if (m_store.playing() || !m_store.project()) return;
    const auto& selected = m_store.selectedId();
    const auto from = selected ? transformOf(*selected) : std::nullopt;
    if (!from) return;
    // Taken only at the first step of a burst and before setTransform changes anything, so that
    // the commit covers the whole burst. Each step restarts the timer.
    if (!m_wheelBefore) m_wheelBefore = *m_store.project();
    m_wheelTimer->start(kWheelCommitDelay, [this] { finishWheel(); });
    // A turn counts from where the burst found the item: stepping the snapped
    // value would fall back into the snap band at every step and never leave
    // a multiple of 90 degrees.
    if (m_wheelTurn.id != *selected) m_wheelTurn = {*selected, from->rotation, 0};
    Transform next = *from;
    // Turning the wheel up enlarges, as it zooms the timeline in; with Shift,
    // turning it down turns the item clockwise.
    if (shift) {
        m_wheelTurn.degrees += up ? -kWheelRotationStep : kWheelRotationStep;
        next.rotation = snapRotation(m_wheelTurn.from + m_wheelTurn.degrees);
    } else
        next.scale = clampScale(up ? from->scale * kWheelScaleStep : from->scale / kWheelScaleStep);
    setTransform(*selected, next);
}

void Manipulation::finishGesture() {
    // The gesture is taken out before the commit, so anything the commit sets off sees no open
    // gesture and cannot commit it twice.
    const Gesture gesture = std::exchange(m_gesture, std::monostate{});
    showGuides(false, false);
    std::visit(
        [this](const auto& g) {
            // Move, Pinch and Corner carry a snapshot and are committed; a tap or no gesture has
            // none and is just dropped. A new gesture type with a `before` member is committed
            // without further changes here.
            if constexpr (requires { g.before; }) commit(g.before);
        },
        gesture);
}

// Runs from the timer, from each press and from the destructor, and commits nothing when no burst
// is open. Clearing m_wheelTurn makes the next burst read the item's rotation anew.
void Manipulation::finishWheel() {
    m_wheelTimer->stop();
    m_wheelTurn = {};
    if (const auto before = std::exchange(m_wheelBefore, std::nullopt)) commit(*before);
}

void Manipulation::commit(const Snapshot& before) {
    const auto& project = m_store.project();
    // If the project was closed or another one has taken its place, the snapshot is dropped.
    if (project && (*project)->id == before->id) m_store.commitFrom(before);
}

// The vertical guide belongs to a snapped x and the horizontal one to a snapped y.
void Manipulation::showGuides(bool vertical, bool horizontal) {
    m_verticalGuide = vertical;
    m_horizontalGuide = horizontal;
}

} // namespace ruvo::stage
