/*
 * Looks up tracks, items and media by linear search and adds a missing track of a given role. The
 * track finders share findTrack, which yields the index of the first match in project.tracks. The
 * get-or-create functions search first, so a second call returns the existing track. Inserting
 * shifts the tracks behind it, so indices obtained before such a call may be out of date.
 */
#include "finders.h"

#include "factories.h"
#include "item_time.h"

#include <algorithm>

namespace ruvo {

namespace {

template <class Predicate>
std::optional<std::size_t> findTrack(const Project& project, Predicate matches) {
    for (std::size_t i = 0; i < project.tracks.size(); ++i)
        if (matches(*project.tracks[i])) return i;
    return std::nullopt;
}

bool isSubtitles(const Track& track) {
    return track.subtitles.value_or(false);
}

} // namespace

std::optional<ItemLocation> findItem(const Project& project, std::string_view id) {
    for (std::size_t t = 0; t < project.tracks.size(); ++t) {
        const auto& items = project.tracks[t]->items;
        // The pointer leads into the shared node, so once write() has cloned this item it still
        // shows the old contents.
        for (std::size_t i = 0; i < items.size(); ++i)
            if (itemId(*items[i]) == id) return ItemLocation{t, i, &*items[i]};
    }
    return std::nullopt;
}

const MediaAsset* findMedia(const Project& project, std::string_view mediaId) {
    for (const auto& [key, media] : *project.media)
        if (key == mediaId) return &*media;
    return nullptr;
}

std::optional<std::size_t> findMainTrack(const Project& project) {
    return findTrack(project, [](const Track& t) { return t.kind == "main"; });
}

std::optional<std::size_t> findTextTrack(const Project& project) {
    return findTrack(project, [](const Track& t) { return t.kind == "text" && !isSubtitles(t); });
}

std::vector<MediaItem> audibleItems(const Project& project) {
    std::vector<MediaItem> items;
    for (const auto& track : project.tracks) {
        if (track->muted) continue;
        for (const auto& item : track->items)
            if (const auto* media = std::get_if<MediaItem>(&*item)) items.push_back(*media);
    }
    return items;
}

std::size_t getOrCreateSubtitlesTrack(Project& project) {
    if (auto found = findTrack(project, isSubtitles)) return *found;
    Track track = createTrack("text");
    // The flag lets the next call find this track and keeps findTextTrack from taking it for the
    // plain text track.
    track.subtitles = true;
    const auto text = findTextTrack(project);
    // With tracks main and text the new one goes to index 2, just after text; without a plain text
    // track it goes last.
    const std::size_t at = text ? *text + 1 : project.tracks.size();
    project.tracks.insert(project.tracks.begin() + static_cast<std::ptrdiff_t>(at),
                          std::move(track));
    return at;
}

std::size_t getOrCreateAudioTrack(Project& project) {
    if (auto found = findTrack(project, [](const Track& t) { return t.kind == "audio"; }))
        return *found;
    project.tracks.emplace_back(createTrack("audio"));
    return project.tracks.size() - 1;
}

std::size_t getOrCreateOverlayTrack(Project& project) {
    if (auto found = findTrack(project, [](const Track& t) { return t.kind == "overlay"; }))
        return *found;
    // Index 1 puts the overlay right after the first track; an empty project gives 0, as inserting
    // past the end is undefined.
    const std::size_t at = std::min<std::size_t>(1, project.tracks.size());
    project.tracks.insert(project.tracks.begin() + static_cast<std::ptrdiff_t>(at),
                          createTrack("overlay"));
    return at;
}

} // namespace ruvo
