/*
 * Compares a changed project with the one before it and swaps equal clones back for the earlier
 * shared nodes. It works from the inside out: media entries before the media map, items before
 * their track, and the whole project last. Nodes that are already the same pointer are left as
 * they are. The earlier project is only read.
 */
#include "reconcile.h"

#include "item_time.h"

namespace ruvo {

namespace {

// Nodes are matched by identity of place first (the common case: nothing
// moved) and by key otherwise, so that a reorder still finds the original.
template <class Node, class KeyOf>
const Node* findCounterpart(const std::vector<Node>& old, std::size_t at, const Node& now,
                            KeyOf keyOf) {
    const auto& key = keyOf(now);
    // With old a, b, c and now x, a, b, c, node a sits at 1 where old has b, so the scan finds it
    // at 0; x has no counterpart and gives null.
    if (at < old.size() && keyOf(old[at]) == key) return &old[at];
    for (const auto& candidate : old)
        if (keyOf(candidate) == key) return &candidate;
    return nullptr;
}

template <class T> void adoptIfEqual(Shared<T>& now, const Shared<T>& was) {
    if (!now.same(was) && *now == *was) now = was;
}

const std::string& keyOfItem(const Shared<Item>& item) {
    return itemId(*item);
}
const std::string& keyOfTrack(const Shared<Track>& track) {
    return track->id;
}
const std::string& keyOfMedia(const MediaMap::value_type& entry) {
    return entry.first;
}

void reconcileItems(Shared<Track>& track, const Track& was) {
    const auto& now = track->items;
    bool anyAdopted = false;
    std::vector<const Shared<Item>*> originals(now.size(), nullptr);
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (i < was.items.size() && now[i].same(was.items[i])) continue;
        const auto* old = findCounterpart(was.items, i, now[i], keyOfItem);
        if (old && !now[i].same(*old) && *now[i] == **old) {
            originals[i] = old;
            anyAdopted = true;
        }
    }
    // write() clones a track that has other owners, so it is called only when there is something
    // to put back.
    if (!anyAdopted) return;
    auto& items = track.write().items;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (originals[i]) items[i] = *originals[i];
}

void reconcileTrack(Shared<Track>& now, const Shared<Track>& was) {
    if (now.same(was)) return;
    // Items go first, so a track whose other fields changed still gets its equal items back, and
    // those then compare by pointer alone.
    reconcileItems(now, *was);
    adoptIfEqual(now, was);
}

void reconcileMedia(Shared<MediaMap>& now, const Shared<MediaMap>& was) {
    if (now.same(was)) return;
    bool anyAdopted = false;
    std::vector<const MediaMap::value_type*> originals(now->size(), nullptr);
    for (std::size_t i = 0; i < now->size(); ++i) {
        const auto& entry = (*now)[i];
        const auto* old = findCounterpart(*was, i, entry, keyOfMedia);
        if (old && !entry.second.same(old->second) && *entry.second == *old->second) {
            originals[i] = old;
            anyAdopted = true;
        }
    }
    if (anyAdopted) {
        auto& entries = now.write();
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (originals[i]) entries[i].second = originals[i]->second;
    }
    adoptIfEqual(now, was);
}

} // namespace

bool reconcile(Project& work, const Project& before) {
    reconcileMedia(work.media, before.media);
    for (std::size_t i = 0; i < work.tracks.size(); ++i)
        if (const auto* old = findCounterpart(before.tracks, i, work.tracks[i], keyOfTrack))
            reconcileTrack(work.tracks[i], *old);
    // A removed or reordered track shows up only here, since the loop matches tracks by id
    // wherever they stand.
    return work == before;
}

} // namespace ruvo
