/*
 * Edits run on a working copy of a snapshot, and reconciling hands back the base itself when
 * nothing changed, so comparing with same() is enough to skip history and notification. edit
 * records a step straight away; live and liveFrom only replace the current project until
 * commitFrom records the whole gesture. Undo and redo move snapshots between the two history
 * queues. Observers are told last, when the state is complete.
 */
#include "editor_store.h"

#include "factories.h"
#include "reconcile.h"

#include <algorithm>
#include <utility>

namespace ruvo {

EditorStore::EditorStore(Clock clock) : m_clock(std::move(clock)) {}

Snapshot EditorStore::apply(const Snapshot& base, const Change& change) {
    Project work = *base;
    change(work);
    if (reconcile(work, *base)) return base;
    return Snapshot(std::move(work));
}

// The follow-up runs before reconciling, so its modifications count as part of the change. In a
// gesture driven by liveFrom, its `before` is the gesture's start, not the previous step.
Snapshot EditorStore::applyFollowed(const Snapshot& base, const Change& change) const {
    if (!m_followUp) return apply(base, change);
    return apply(base, [&](Project& work) {
        change(work);
        m_followUp(*base, work);
    });
}

Snapshot EditorStore::stamped(const Snapshot& snapshot) const {
    Project project = *snapshot;
    project.updatedAt = isoTimestamp(m_clock());
    return Snapshot(std::move(project));
}

// Only the new state is stamped; `before` goes into history as it is. A new step ends the redo
// chain, and the 101st drops the oldest.
void EditorStore::record(const Snapshot& before, const Snapshot& after) {
    m_project = stamped(after);
    m_past.push_back(before);
    while (m_past.size() > kHistoryLimit)
        m_past.pop_front();
    m_future.clear();
    m_dirty = true;
    notify();
}

void EditorStore::open(Snapshot project) {
    m_project = std::move(project);
    m_past.clear();
    m_future.clear();
    m_selectedId.reset();
    m_playhead = 0;
    m_playing = false;
    m_dirty = false;
    notify();
}

void EditorStore::close() {
    m_project.reset();
    m_past.clear();
    m_future.clear();
    m_selectedId.reset();
    m_playing = false;
    notify();
}

void EditorStore::edit(const Change& change) {
    if (!m_project) return;
    const Snapshot before = *m_project;
    const Snapshot after = applyFollowed(before, change);
    if (after.same(before)) return;
    record(before, after);
}

void EditorStore::live(const Change& change) {
    if (!m_project) return;
    liveFrom(*m_project, change);
}

// Each step starts again from `before`, so `change` must carry the gesture's total: moves of 5 and
// then 8 end at 8, not 13. The result is compared with the current project, so a step that returns
// to `before` still shows.
void EditorStore::liveFrom(const Snapshot& before, const Change& change) {
    if (!m_project) return;
    const Snapshot after = applyFollowed(before, change);
    if (after.same(*m_project)) return;
    m_project = after;
    notify();
}

void EditorStore::commitFrom(const Snapshot& before) {
    if (!m_project || m_project->same(before)) return;
    record(before, *m_project);
}

// The front of m_future is the nearest redo: from A, B, C, two undos leave A current and B, C in
// the queue.
void EditorStore::undo() {
    if (!m_project || m_past.empty()) return;
    m_future.push_front(*m_project);
    m_project = m_past.back();
    m_past.pop_back();
    m_dirty = true;
    notify();
}

// No trimming is needed, as undo and redo only pass snapshots between the queues and their total
// stays within the limit.
void EditorStore::redo() {
    if (!m_project || m_future.empty()) return;
    m_past.push_back(*m_project);
    m_project = m_future.front();
    m_future.pop_front();
    m_dirty = true;
    notify();
}

// Goes through apply without the follow-up. `change` meets many different states of the project,
// so it must suit them all.
void EditorStore::patchAllSnapshots(const Change& change) {
    if (!m_project) return;
    // Snapshots that shared a media map before share the patched one after,
    // so that a filmstrip added to a hundred snapshots is held once.
    std::vector<std::pair<Shared<MediaMap>, Shared<MediaMap>>> patchedMedia;
    const auto patch = [&](Snapshot& snapshot) {
        const Shared<MediaMap> before = snapshot->media;
        snapshot = apply(snapshot, change);
        for (const auto& [original, patched] : patchedMedia) {
            if (!original.same(before)) continue;
            // Equal content in a separate node is swapped for the node already patched; a map that
            // came out different is kept.
            if (!snapshot->media.same(patched) && snapshot->media == patched) {
                Project shared = *snapshot;
                shared.media = patched;
                snapshot = Snapshot(std::move(shared));
            }
            return;
        }
        patchedMedia.emplace_back(before, snapshot->media);
    };
    patch(*m_project);
    for (auto& snapshot : m_past)
        patch(snapshot);
    for (auto& snapshot : m_future)
        patch(snapshot);
    m_dirty = true;
    notify();
}

void EditorStore::select(std::optional<std::string> id) {
    if (id == m_selectedId) return;
    m_selectedId = std::move(id);
    notify();
}

// Rounding comes before the comparison, so a move from 1500000 to 1500000.4 tells nobody. There is
// no upper bound.
void EditorStore::setPlayhead(Micros t) {
    const Micros playhead = std::max<Micros>(0, roundHalfUp(t));
    if (playhead == m_playhead) return;
    m_playhead = playhead;
    notify();
}

void EditorStore::setPlaying(bool playing) {
    if (playing == m_playing) return;
    m_playing = playing;
    notify();
}

void EditorStore::markSaved() {
    if (!m_dirty) return;
    m_dirty = false;
    notify();
}

// Tokens start at 1, so the 0 left in the moved-from object matches no entry.
StoreSubscription::StoreSubscription(StoreSubscription&& other) noexcept
    : m_observers(std::move(other.m_observers)), m_token(std::exchange(other.m_token, 0)) {}

StoreSubscription& StoreSubscription::operator=(StoreSubscription&& other) noexcept {
    if (this == &other) return *this;
    // The registration held so far has to be removed first, or its observer would stay in the list
    // with nothing left to remove it.
    reset();
    m_observers = std::move(other.m_observers);
    m_token = std::exchange(other.m_token, 0);
    return *this;
}

void StoreSubscription::reset() {
    if (const auto observers = m_observers.lock())
        std::erase_if(observers->list,
                      [this](const auto& entry) { return entry.first == m_token; });
    m_observers.reset();
    m_token = 0;
}

// The subscription gets only a weak reference, so it does not keep the list alive once the store
// has gone.
StoreSubscription EditorStore::subscribe(std::function<void()> observer) {
    const int token = m_observers->nextToken++;
    m_observers->list.emplace_back(token, std::move(observer));
    return StoreSubscription(m_observers, token);
}

void EditorStore::notify() {
    // A copy, so that an observer may subscribe or unsubscribe while told.
    const auto observers = m_observers->list;
    // An observer removed during this round is still called in it; one added is first told in the
    // next.
    for (const auto& [token, observer] : observers)
        observer();
}

} // namespace ruvo
