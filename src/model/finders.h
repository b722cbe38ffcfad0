#pragma once

// Where tracks and items are. The get-or-create finders insert into the
// project they are given, so they are called only on a working copy.

#include "document.h"

#include <cstddef>

namespace ruvo {

struct ItemLocation {
    std::size_t track; // index in project.tracks
    std::size_t index; // index in that track's items
    const Item* item;
};

std::optional<ItemLocation> findItem(const Project& project, std::string_view id);
const MediaAsset* findMedia(const Project& project, std::string_view mediaId);

// Indices into project.tracks; nothing when absent.
std::optional<std::size_t> findMainTrack(const Project& project);
std::optional<std::size_t> findTextTrack(const Project& project);

// The media items that may sound: those of every track not muted, hidden
// tracks included, in track order and then item order.
std::vector<MediaItem> audibleItems(const Project& project);

std::size_t getOrCreateSubtitlesTrack(Project& project);
std::size_t getOrCreateAudioTrack(Project& project);
std::size_t getOrCreateOverlayTrack(Project& project);

inline bool isMainTrack(const Track& track) {
    return track.kind == "main";
}

} // namespace ruvo
