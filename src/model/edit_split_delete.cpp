/*
 * Each operation finds the item, prepares any copy from the untouched original, and only then
 * writes the track, because the found pointer is stale after write(). On the main track packing
 * then settles the starts. On other tracks a split needs no shifting, a deletion leaves its gap,
 * and a duplicate pushes later items.
 */
#include "edit_split_delete.h"

#include "edit_free_track.h"
#include "edit_main_track.h"
#include "factories.h"
#include "finders.h"
#include "item_time.h"

#include <iterator>

namespace ruvo {

Item copyWithNewId(const Item& item) {
    Item copy = item;
    std::visit([](auto& x) { x.id = newId(); }, copy);
    return copy;
}

std::optional<std::string> splitItem(Project& project, std::string_view id, Micros t) {
    const auto at = findItem(project, id);
    if (!at) return std::nullopt;
    // A t before the item gives a negative offset and one past its end a negative remainder, so
    // the length checks also refuse times outside it.
    const Micros offset = t - itemStart(*at->item);
    if (offset < minItemDuration || itemDuration(*at->item) - offset < minItemDuration)
        return std::nullopt;

    // At a speed factor of 2, cutting a clip with start 2000000, duration 4000000 and `in` 1000000
    // at t = 3000000 gives a right half with start 3000000, duration 3000000 and `in` 3000000. It
    // must be copied before the left half is shortened.
    Item right = copyWithNewId(*at->item);
    startOf(right) += offset;
    durationOf(right) -= offset;
    // The right half shows the source from where the cut falls in it; a
    // frozen clip's `in` moves the same way.
    if (auto* media = std::get_if<MediaItem>(&right))
        media->in += roundHalfUp(offset * speedFactor(*media));
    std::visit([](auto& x) { x.animIn.reset(); }, right);
    std::string rightId = itemId(right);

    Track& track = project.tracks[at->track].write();
    Item& left = track.items[at->index].write();
    durationOf(left) = offset;
    std::visit([](auto& x) { x.animOut.reset(); }, left);
    if (auto* media = std::get_if<MediaItem>(&left)) media->transitionOut.reset();
    insertItem(track, at->index + 1, std::move(right));
    if (isMainTrack(track)) packMainTrack(track);
    return rightId;
}

void deleteItem(Project& project, std::string_view id) {
    const auto at = findItem(project, id);
    if (!at) return;
    Track& track = project.tracks[at->track].write();
    track.items.erase(std::next(track.items.begin(), static_cast<std::ptrdiff_t>(at->index)));
    if (isMainTrack(track)) packMainTrack(track);
}

std::optional<std::string> duplicateItem(Project& project, std::string_view id) {
    const auto at = findItem(project, id);
    if (!at) return std::nullopt;
    Item copy = copyWithNewId(*at->item);
    startOf(copy) = itemEnd(*at->item);
    std::string copyId = itemId(copy);

    Track& track = project.tracks[at->track].write();
    insertItem(track, at->index + 1, std::move(copy));
    // The copy sits at index + 1, so pushing starts at index + 2, with no fixed shift.
    if (isMainTrack(track))
        packMainTrack(track);
    else
        pushFollowingItems(track, at->index + 2, 0);
    return copyId;
}

} // namespace ruvo
