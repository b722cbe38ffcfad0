#include "edit_trim_speed.h"

#include "edit_free_track.h"
#include "edit_main_track.h"
#include "finders.h"
#include "item_time.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ruvo {

namespace {

constexpr Micros unlimited = std::numeric_limits<Micros>::infinity();

// Where the item's source ends: the file's duration for a video or audio
// clip that knows it; images and text have no end.
Micros sourceEnd(const Project& project, const Item& item) {
    const auto* media = std::get_if<MediaItem>(&item);
    if (!media) return unlimited;
    const MediaAsset* asset = findMedia(project, media->mediaId);
    if (!asset || asset->kind == "image" || !asset->durationUs) return unlimited;
    return *asset->durationUs;
}

// The clamps against the source stay unrounded on purpose: at a rate other
// than 1 a rounded clamp would stop a fraction short of the source's start or
// run a fraction past its end.
void trimLeft(Item& item, bool onMainTrack, Micros delta) {
    const double rate = speedFactor(item);
    auto* media = std::get_if<MediaItem>(&item);
    Micros e = std::min(delta, itemDuration(item) - minItemDuration);
    if (media) e = std::max(e, -media->in / rate);
    if (!onMainTrack) e = std::max(e, -itemStart(item));
    if (media) media->in = std::max(0.0, media->in + roundHalfUp(e * rate));
    startOf(item) += e;
    durationOf(item) -= e;
}

void trimRight(Item& item, Micros sourceEnd, Micros delta) {
    Micros e = std::max(delta, minItemDuration - itemDuration(item));
    if (const auto* media = std::get_if<MediaItem>(&item))
        e = std::min(e, (sourceEnd - media->in) / speedFactor(*media) - media->duration);
    durationOf(item) += e;
}

} // namespace

void trimItem(Project& project, std::string_view id, TrimEdge edge, Micros delta) {
    const auto at = findItem(project, id);
    if (!at) return;
    const bool onMainTrack = isMainTrack(*project.tracks[at->track]);
    Item trimmed = *at->item;
    if (edge == TrimEdge::Left)
        trimLeft(trimmed, onMainTrack, delta);
    else
        trimRight(trimmed, sourceEnd(project, trimmed), delta);
    Track* track = replaceItem(project, *at, std::move(trimmed));
    if (track && onMainTrack) packMainTrack(*track);
}

void setItemSpeed(Project& project, std::string_view id, double rate) {
    // A zero, negative or infinite rate would give the item no length.
    if (!std::isfinite(rate) || rate <= 0) return;
    const auto at = findItem(project, id);
    if (!at) return;
    const auto* media = std::get_if<MediaItem>(at->item);
    if (!media) return;

    MediaItem changed = *media;
    const Micros span = changed.duration * speedFactor(changed);
    changed.speed.kind = "constant";
    changed.speed.rate = rate;
    changed.duration = std::max(minItemDuration, roundHalfUp(span / rate));
    Track* track = replaceItem(project, *at, std::move(changed));
    if (!track) return;
    if (isMainTrack(*track))
        packMainTrack(*track);
    else
        sortByStart(*track);
}

} // namespace ruvo
