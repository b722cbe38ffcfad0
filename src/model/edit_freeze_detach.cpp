#include "edit_freeze_detach.h"

#include "edit_free_track.h"
#include "edit_main_track.h"
#include "edit_split_delete.h"
#include "factories.h"
#include "finders.h"
#include "item_time.h"

#include <algorithm>

namespace ruvo {

namespace {

// A factory-made item for the record. The factory reads only the record's
// id, kind and duration, and detachAudio replaces the duration, so a clip
// whose record is missing still detaches.
MediaItem itemForMedia(const Project& project, const std::string& mediaId) {
    if (const MediaAsset* asset = findMedia(project, mediaId)) return createMediaItem(*asset);
    MediaAsset missing;
    missing.id = mediaId;
    return createMediaItem(missing);
}

} // namespace

std::optional<std::string> freezeFrame(Project& project, std::string_view id, Micros t,
                                       Micros length) {
    const auto at = findItem(project, id);
    if (!at) return std::nullopt;
    const auto* clip = std::get_if<MediaItem>(at->item);
    if (!clip) return std::nullopt;

    // The frame is taken inside the clip, at the latest on its last microsecond.
    const Micros tc = std::min(std::max(t, clip->start), itemEnd(*at->item) - 1);
    Item still = copyWithNewId(*at->item);
    auto& frame = std::get<MediaItem>(still);
    frame.start = tc;
    frame.duration = length;
    frame.in = sourceTimeAt(*clip, tc);
    frame.freeze = true;
    frame.volume = 0;
    frame.speed.kind = "constant";
    frame.speed.rate = 1;
    frame.animIn.reset();
    frame.animOut.reset();
    frame.transitionOut.reset();
    std::string stillId = frame.id;

    const bool pastStart = tc - clip->start >= minItemDuration;
    const bool beforeEnd = itemEnd(*at->item) - tc >= minItemDuration;
    // A split keeps the left part at its index, so `at` still locates it;
    // only its pointer is stale from here on.
    if (pastStart && beforeEnd) splitItem(project, id, tc);
    const std::size_t index = at->index + (pastStart ? 1 : 0);

    Track& track = project.tracks[at->track].write();
    insertItem(track, index, std::move(still));
    if (isMainTrack(track))
        packMainTrack(track);
    else
        pushFollowingItems(track, index + 1, length);
    return stillId;
}

std::optional<std::string> detachAudio(Project& project, std::string_view id) {
    const auto at = findItem(project, id);
    if (!at) return std::nullopt;
    const auto* found = std::get_if<MediaItem>(at->item);
    if (!found) return std::nullopt;

    MediaItem clip = *found;
    MediaItem audio = itemForMedia(project, clip.mediaId);
    audio.in = clip.in;
    audio.start = clip.start;
    audio.duration = clip.duration;
    audio.speed = clip.speed;
    // A muted clip still has sound in its file; the detached item plays it.
    audio.volume = clip.volume == 0 ? 1 : clip.volume;
    std::string audioId = audio.id;

    clip.volume = 0;
    replaceItem(project, *at, clip);
    const std::size_t audioTrack = getOrCreateAudioTrack(project);
    placeOnFreeTrack(project.tracks[audioTrack].write(), std::move(audio), clip.start);
    return audioId;
}

} // namespace ruvo
