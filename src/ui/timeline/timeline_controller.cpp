/*
 * Drives the timeline from an editor store. relayout() turns the project, zoom, viewport and
 * scroll offset into rows for the clips, lanes, marks and junctions, and follow() asks the view to
 * scroll to the playhead; a store change runs both. In the other direction, scrolling and clicking
 * set the playhead, pinch and wheel set the zoom, and drags and trims work from a snapshot taken
 * at the press. Everything hangs on listen(), which swaps the store and ends gestures begun on the
 * old one.
 */
#include "timeline_controller.h"

#include "edit_free_track.h"
#include "edit_main_track.h"
#include "finders.h"
#include "item_time.h"

#include <QTouchEvent>
#include <QVariantMap>

#include <cmath>

namespace ruvo {

using namespace timeline;

namespace {

QString laneName(LaneKind kind) {
    switch (kind) {
    case LaneKind::Main: return QStringLiteral("main");
    case LaneKind::Overlay: return QStringLiteral("overlay");
    case LaneKind::Text: return QStringLiteral("text");
    case LaneKind::Subtitles: return QStringLiteral("subtitles");
    case LaneKind::Audio: return QStringLiteral("audio");
    }
    return {};
}

// Only the empty text and audio lanes offer a hint, each its own.
QVariantMap laneHint(const TimelineLayout& layout, LaneKind kind) {
    if (kind == LaneKind::Text && layout.textHintX)
        return {{"hintShown", true},
                {"hintX", *layout.textHintX},
                {"hintText", QStringLiteral("Agregar texto")}};
    if (kind == LaneKind::Audio && layout.audioHintX)
        return {{"hintShown", true},
                {"hintX", *layout.audioHintX},
                {"hintText", QStringLiteral("Agregar audio")}};
    // Lanes without a hint still carry the same three keys, so all lane rows have one shape.
    return {{"hintShown", false}, {"hintX", 0.0}, {"hintText", QString()}};
}

// Keeps one row per lane in layout order. addFromHint() looks its index up in that same vector, so
// skipping or sorting rows here would make it add to the wrong lane.
QVariantList laneRows(const TimelineLayout& layout) {
    QVariantList rows;
    for (const Lane& lane : layout.lanes.lanes) {
        QVariantMap row = laneHint(layout, lane.kind);
        row.insert({{"laneKind", laneName(lane.kind)},
                    {"laneTop", lane.top},
                    {"laneHeight", lane.height}});
        rows.append(row);
    }
    return rows;
}

QVariantList markRows(const TimelineLayout& layout) {
    QVariantList rows;
    for (const RulerMark& mark : layout.marks)
        rows.append(QVariantMap{{"markX", mark.x},
                                {"dotX", mark.dotX},
                                {"markLabel", QString::fromStdString(mark.label)}});
    return rows;
}

QVariantList junctionRows(const TimelineLayout& layout) {
    QVariantList rows;
    for (const Junction& junction : layout.junctions)
        rows.append(QVariantMap{
            {"itemId", QString::fromStdString(junction.itemId)},
            {"junctionX", junction.x},
            {"junctionY", junction.y},
            {"hasTransition", junction.hasTransition},
            {"junctionName", junction.hasTransition ? QStringLiteral("Cambiar transición")
                                                    : QStringLiteral("Agregar transición")},
            {"junctionIcon",
             junction.hasTransition ? QStringLiteral("transition") : QStringLiteral("plus")}});
    return rows;
}

} // namespace

TimelineController::TimelineController(QObject* parent) : QObject(parent) {}

TimelineController::~TimelineController() {
    listen(nullptr);
}

// Lays out three times on purpose of order: listen(nullptr) empties the timeline, listen() with
// the new store fills it, and setWaveforms() does it again with the peaks of the new library.
void TimelineController::setEditing(EditingController* editing) {
    if (editing == m_editing) return;
    listen(nullptr);
    m_editing = editing;
    listen(editing ? &editing->store() : nullptr);
    setWaveforms(editing ? std::make_unique<WaveformLibrary>(editing->media()) : nullptr);
    emit editingChanged();
}

void TimelineController::attach(EditorStore& store) {
    listen(nullptr);
    listen(&store);
}

// Peaks that arrive later cause a new layout, which asks peaksFor() again and then finds them.
void TimelineController::setWaveforms(std::unique_ptr<WaveformLibrary> library) {
    m_waveforms = std::move(library);
    if (m_waveforms) m_waveforms->onArrived([this] { relayout(); });
    relayout();
}

void TimelineController::setTouchArea(QQuickItem* area) {
    if (area == m_touchArea) return;
    if (m_touchArea) disconnect(m_touchArea, nullptr, this, nullptr);
    m_touchArea = area;
    // The area may have no window yet or move to another one, so the window is looked up again on
    // each change.
    if (area) connect(area, &QQuickItem::windowChanged, this, &TimelineController::watchWindow);
    watchWindow();
    emit editingChanged();
}

// Keeps the event filter on one window at a time: the old window loses it before the new one gets
// it.
void TimelineController::watchWindow() {
    QQuickWindow* window = m_touchArea ? m_touchArea->window() : nullptr;
    if (window == m_touchWindow) return;
    if (m_touchWindow) m_touchWindow->removeEventFilter(this);
    m_touchWindow = window;
    if (window) window->installEventFilter(this);
}

// Watches touches at the window, before items receive them, so a pinch is noticed even when its
// fingers lie on different items. It returns false on every path, so the events still go on to
// those items.
bool TimelineController::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (watched != m_touchWindow || !m_touchArea ||
        (type != QEvent::TouchBegin && type != QEvent::TouchUpdate && type != QEvent::TouchEnd &&
         type != QEvent::TouchCancel))
        return false;
    if (type == QEvent::TouchCancel) {
        // Loops over a copy, because touchReleased() erases from m_touches.
        for (const auto& [id, x] : std::map<int, double>(m_touches))
            touchReleased(id);
        return false;
    }
    for (const QEventPoint& point : static_cast<QTouchEvent*>(event)->points()) {
        const QPointF at = m_touchArea->mapFromScene(point.scenePosition());
        switch (point.state()) {
        case QEventPoint::Pressed:
            // Only the press has to lie inside the area. Later moves and releases count wherever
            // they happen, and touchMoved() ignores ids that were never pressed here.
            if (m_touchArea->contains(at)) touchPressed(point.id(), at.x());
            break;
        case QEventPoint::Updated: touchMoved(point.id(), at.x()); break;
        case QEventPoint::Released: touchReleased(point.id()); break;
        default: break;
        }
    }
    return false;
}

// The subscription goes first, so the old store can no longer call back. A drag or trim in
// progress is dropped because its snapshot belongs to the old store's project.
void TimelineController::listen(EditorStore* store) {
    m_subscription.reset();
    m_store = store;
    m_drag.reset();
    m_trim.reset();
    if (m_store) m_subscription = m_store->subscribe([this] {
        relayout();
        follow();
    });
    relayout();
    follow();
}

bool TimelineController::playing() const {
    return m_store && m_store->playing();
}

void TimelineController::setViewportWidth(double width) {
    if (width == m_viewportWidth) return;
    m_viewportWidth = width;
    relayout();
    follow();
}

// The height is no input of the layout, so announcing it is enough.
void TimelineController::setViewportHeight(double height) {
    if (height == m_viewportHeight) return;
    m_viewportHeight = height;
    emit layoutChanged();
}

// Only computes the target; the caller does the scrolling. A notch of 120 moves 48 pixels, and a
// positive delta goes back towards the start: from 100, a delta of -120 gives 148, as far as the
// content reaches.
double TimelineController::wheelScrollTarget(double angleDeltaY) const {
    const double end = std::max(0.0, m_layout.contentWidth - m_viewportWidth);
    return std::clamp(m_scrollX - angleDeltaY / 120 * 48, 0.0, end);
}

void TimelineController::setWindowWidth(double width) {
    if (width == m_windowWidth) return;
    m_windowWidth = width;
    relayout();
}

void TimelineController::setWindowHeight(double height) {
    if (height == m_windowHeight) return;
    m_windowHeight = height;
    relayout();
}

void TimelineController::setUserScrolling(bool scrolling) {
    // While the user scrolls, follow() does nothing, so the view is not pulled from under the
    // finger.
    if (scrolling == m_userScrolling) return;
    m_userScrolling = scrolling;
    // The movement has ended: land where the playhead now is.
    if (!scrolling) follow();
}

double TimelineController::mainTop() const {
    const Lane* main = m_layout.lanes.find(LaneKind::Main);
    return main ? main->top : 0;
}

double TimelineController::mainHeight() const {
    const Lane* main = m_layout.lanes.find(LaneKind::Main);
    return main ? main->height : 0;
}

// Handed to the layout as its source of peaks; null when there is no library, store or project.
const Peaks* TimelineController::peaksFor(const MediaAsset& media) {
    if (!m_waveforms || !m_store || !m_store->project()) return nullptr;
    return m_waveforms->peaksFor((*m_store->project())->id, media);
}

void TimelineController::relayout() {
    TimelineInput input;
    if (m_store && m_store->project()) {
        // Borrowed, not copied: the input must not outlive this call.
        input.project = &**m_store->project();
        input.playhead = m_store->playhead();
        input.playing = m_store->playing();
        input.selectedId = m_store->selectedId();
    }
    input.pps = m_pps;
    input.viewportWidth = m_viewportWidth;
    input.windowWidth = m_windowWidth;
    input.windowHeight = m_windowHeight;
    input.scrollX = m_scrollX;
    // Only a clip dragged on the main track needs the shift. Clips of other tracks are edited live
    // while they move, so the project already has them in their new place.
    if (m_drag && m_drag->main && m_drag->moved) {
        input.draggingId = m_drag->id;
        input.dragShift = m_drag->displacement;
    }
    input.peaks = [this](const MediaAsset& media) { return peaksFor(media); };
    TimelineLayout next = layoutTimeline(input);
    // The clips are moved out of the layout into the model, so m_layout.clips stays empty; read
    // them from m_clips.
    m_clips.sync(std::exchange(next.clips, {}));
    // Both comparisons need the old layout, so they come before it is replaced.
    const bool marksMoved = next.marks != m_layout.marks;
    const bool junctionsMoved = next.junctions != m_layout.junctions;
    m_layout = std::move(next);
    m_lanes.setRows(laneRows(m_layout));
    if (marksMoved) m_marks.setRows(markRows(m_layout));
    if (junctionsMoved) m_junctions.setRows(junctionRows(m_layout));
    emit layoutChanged();
}

void TimelineController::follow() {
    if (!m_store || m_userScrolling) return;
    // The scroll offset equals the playhead's distance from the start: 2 seconds at 50 pixels per
    // second give 100.
    const double target = m_store->playhead() / kSecond * m_pps;
    // Differences of up to half a pixel are left alone, so rounding in the view does not cause
    // endless scroll requests.
    if (std::abs(m_scrollX - target) <= 0.5) return;
    // The view answers synchronously with scrolled(); that one scroll is
    // ours and must not seek.
    m_programmaticScroll = true;
    emit scrollRequested(target);
    m_programmaticScroll = false;
}

// The length of one frame, the grid that seeks are rounded to. Without a project, or with a rate
// of 0 or less, it assumes 30 frames per second.
Micros TimelineController::frame() const {
    const double fps = m_store && m_store->project() ? (*m_store->project())->canvas.fps : 30;
    return kSecond / (fps > 0 ? fps : 30);
}

void TimelineController::setPps(double pps) {
    // Clamped before the comparison, so zooming further at a limit changes nothing and signals
    // nothing.
    pps = clampPps(pps);
    if (pps == m_pps) return;
    m_pps = pps;
    emit zoomChanged();
    // The layout has to take its new width before the scroll: at double the zoom the playhead lies
    // twice as far from the start, and follow() moves the view there.
    relayout();
    follow();
}

void TimelineController::zoomIn() {
    setPps(m_pps * kButtonZoom);
}

void TimelineController::zoomOut() {
    setPps(m_pps / kButtonZoom);
}

// Zooms only with control held; false tells the caller that the wheel was not used here.
bool TimelineController::wheel(double angleDeltaY, bool control) {
    if (!control) return false;
    setPps(angleDeltaY > 0 ? m_pps * kWheelZoom : m_pps / kWheelZoom);
    return true;
}

void TimelineController::touchPressed(int id, double x) {
    m_touches[id] = x;
    // The second finger starts the pinch; a third one does not restart it.
    if (m_touches.size() != 2 || m_pinch) return;
    const double distance = std::abs(m_touches.begin()->second - std::next(m_touches.begin())->second);
    m_pinch = Pinch{distance, m_pps};
    emit layoutChanged();
}

void TimelineController::touchMoved(int id, double x) {
    const auto found = m_touches.find(id);
    if (found == m_touches.end()) return;
    found->second = x;
    if (!m_pinch || m_touches.size() < 2) return;
    const double distance = std::abs(m_touches.begin()->second - std::next(m_touches.begin())->second);
    // Scales from the zoom and distance at the start, not from the last move, so errors do not add
    // up. Starting at 100 pixels apart and 50 pps, a spread to 200 asks for 100 pps. The floor of
    // 10 avoids dividing by nearly nothing when the fingers start one above the other.
    setPps(m_pinch->pps * std::max(10.0, distance) / std::max(10.0, m_pinch->distance));
}

void TimelineController::touchReleased(int id) {
    m_touches.erase(id);
    if (m_touches.size() >= 2 || !m_pinch) return;
    m_pinch.reset();
    emit layoutChanged();
}

void TimelineController::scrolled(double offset) {
    m_scrollX = offset;
    // Runs for every scroll, even one that must not seek, because the layout takes the offset as
    // input.
    relayout();
    // Scrolls that come from follow(), from playback or from a pinch are results of the playhead
    // or zoom, and seeking on them would feed back into it.
    if (m_programmaticScroll || !m_store || m_store->playing() || m_pinch) return;
    const double at = m_store->playhead() / kSecond * m_pps;
    if (std::abs(offset - at) <= 1) return;
    const Micros step = frame();
    // Rounds to whole frames: at 50 pps and 25 frames per second, an offset of 101.5 is 2.03 s or
    // 50.75 frames, so the playhead goes to frame 51, at 2.04 s.
    m_store->setPlayhead(roundHalfUp(offset / m_pps * kSecond / step) * step);
}

void TimelineController::seekAt(double x) {
    if (!m_store || !m_store->project() || m_store->playing()) return;
    const Micros duration = projectDuration(**m_store->project());
    // Time 0 lies in the middle of the viewport when the offset is 0, hence the half width. With a
    // width of 800, an offset of 100 and a click at 450, the content position is 150, which is 3 s
    // at 50 pps.
    const double contentX = m_scrollX + x - m_viewportWidth / 2;
    const Micros t = std::clamp(contentX / m_pps * kSecond, 0.0, duration);
    const Micros step = frame();
    m_store->select(std::nullopt);
    m_store->setPlayhead(roundHalfUp(t / step) * step);
}

// Only the clip that is already selected can be dragged. A press on another one leaves m_drag
// empty, and releaseClip() then toggles nothing.
void TimelineController::pressClip(const QString& id, double x) {
    m_drag.reset();
    if (!m_store || !m_store->project() || m_store->playing()) return;
    const std::string itemId = id.toStdString();
    if (m_store->selectedId() != itemId) return;
    const Snapshot before = *m_store->project();
    const auto at = findItem(*before, itemId);
    if (!at) return;
    m_drag = ClipDrag{itemId,
                      x,
                      before,
                      itemStart(*at->item),
                      itemDuration(*at->item),
                      isMainTrack(*before->tracks[at->track])};
    emit layoutChanged();
}

void TimelineController::moveClip(double x) {
    if (!m_drag || !m_store) return;
    const double displacement = x - m_drag->pressX;
    // Applies only until the drag has started; after that, coming back near the press point still
    // moves the clip.
    if (!m_drag->moved && std::abs(displacement) < kDragThreshold) return;
    m_drag->moved = true;
    m_drag->displacement = displacement;
    // A main track clip is only shifted on screen while it moves; its new place in the order is
    // worked out in finishDrag().
    if (m_drag->main) return relayout();
    const Micros start = m_drag->start + roundHalfUp(displacement / m_pps * kSecond);
    // Each move passes the snapshot from the press together with the whole displacement since
    // then, so steps do not pile up.
    m_store->liveFrom(m_drag->before, [id = m_drag->id, start](Project& project) {
        moveBetweenNeighbours(project, id, start);
    });
}

void TimelineController::releaseClip() {
    // A drag that moved keeps what it did, however it ended; one that never
    // passed the threshold was a click after all.
    if (m_drag && m_drag->moved) return finishDrag();
    // The id is copied out and the drag cleared before the toggle changes the selection. As only a
    // selected clip can be pressed, the toggle deselects it.
    const auto pressed = m_drag ? std::optional(m_drag->id) : std::nullopt;
    m_drag.reset();
    if (pressed) toggleClip(QString::fromStdString(*pressed));
    emit layoutChanged();
}

// Needs a drag in m_drag, which releaseClip() has checked. A store is then set too, because
// listen() clears the drag whenever it changes the store.
void TimelineController::finishDrag() {
    const ClipDrag drag = std::move(*m_drag);
    // Cleared before the store is touched, so a layout caused by the edit no longer shifts the
    // clip.
    m_drag.reset();
    if (!drag.main) return m_store->commitFrom(drag.before);
    const Micros centre = drag.start + drag.duration / 2 + drag.displacement / m_pps * kSecond;
    // The new index is the number of other clips whose middle lies before the middle of the
    // dragged one. With A, B and C of 4 s each, A moved by 5 s has its middle at 7: B's at 6
    // counts, C's at 10 does not, so the index is 1 and the order becomes B, A, C.
    long index = 0;
    if (const auto main = findMainTrack(*drag.before))
        for (const auto& item : drag.before->tracks[*main]->items)
            if (itemId(*item) != drag.id && itemStart(*item) + itemDuration(*item) / 2 < centre)
                ++index;
    m_store->edit([&](Project& project) { reorderMainItem(project, drag.id, index); });
    // Dropped back in its own place the edit records nothing: the shift
    // still has to go.
    relayout();
}

void TimelineController::toggleClip(const QString& id) {
    if (!m_store || m_store->playing()) return;
    const std::string itemId = id.toStdString();
    m_store->select(m_store->selectedId() == itemId ? std::nullopt : std::optional(itemId));
}

// Trims the selected item, so it needs no id; any edge other than "left" is taken as the right
// one.
void TimelineController::pressTrim(const QString& edge, double x) {
    m_trim.reset();
    if (!m_store || !m_store->project() || m_store->playing() || !m_store->selectedId()) return;
    m_trim = Trim{*m_store->selectedId(), edge == QStringLiteral("left") ? TrimEdge::Left : TrimEdge::Right,
                  x, *m_store->project()};
    emit layoutChanged();
}

void TimelineController::moveTrim(double x) {
    if (!m_trim || !m_store) return;
    // Measured from the press and applied to the snapshot of that moment, as in moveClip().
    const Micros delta = roundHalfUp((x - m_trim->pressX) / m_pps * kSecond);
    m_store->liveFrom(m_trim->before, [trim = *m_trim, delta](Project& project) {
        trimItem(project, trim.id, trim.edge, delta);
    });
}

void TimelineController::endTrim() {
    if (!m_trim || !m_store) return;
    // Copied out because the reset destroys the trim that holds it.
    const Snapshot before = m_trim->before;
    m_trim.reset();
    m_store->commitFrom(before);
    emit layoutChanged();
}

void TimelineController::toggleMute() {
    if (!m_store || m_store->playing()) return;
    m_store->edit([](Project& project) {
        if (const auto main = findMainTrack(project)) {
            Track& track = project.tracks[*main].write();
            track.muted = !track.muted;
        }
    });
}

// Changes nothing itself: it only passes the request on, and not during playback.
void TimelineController::junction(const QString& itemId) {
    if (playing()) return;
    emit transitionRequested(itemId);
}

void TimelineController::addClips() {
    if (!playing()) emit addClipsRequested();
}

void TimelineController::addText() {
    if (!playing()) emit addTextRequested();
}

void TimelineController::addAudio() {
    if (!playing()) emit addAudioRequested();
}

// An index outside the lanes is ignored, and lanes other than text and audio have nothing to add.
void TimelineController::addFromHint(int lane) {
    const auto& lanes = m_layout.lanes.lanes;
    if (lane < 0 || lane >= static_cast<int>(lanes.size())) return;
    if (lanes[std::size_t(lane)].kind == LaneKind::Text) return addText();
    if (lanes[std::size_t(lane)].kind == LaneKind::Audio) addAudio();
}

} // namespace ruvo
