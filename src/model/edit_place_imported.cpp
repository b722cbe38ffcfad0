/*
 * Stores each imported record in the project's media, then routes its item by target and kind.
 * Overlay and audio items are placed at once on their lane, while main-track items are collected
 * and inserted together after the loop. The returned id comes from placeOn alone, so an import
 * that only reaches the main track returns nothing.
 */
#include "edit_place_imported.h"

#include "edit_free_track.h"
#include "edit_main_track.h"
#include "factories.h"
#include "finders.h"

namespace ruvo {

bool isSilentMedia(const MediaAsset& media) {
    // A video whose hasAudio is unset counts as silent.
    return media.kind == "image" || (media.kind == "video" && !media.hasAudio.value_or(false));
}

std::optional<std::string> placeImported(Project& project, const std::vector<MediaAsset>& media,
                                         Micros at, ImportTarget target) {
    std::optional<std::string> lastId;
    std::vector<MediaItem> forMain;
    auto placeOn = [&](std::size_t track, MediaItem item) {
        lastId = item.id;
        placeOnFreeTrack(project.tracks[track].write(), Item(std::move(item)), at);
    };
    for (const auto& record : media) {
        project.media.write().emplace_back(record.id, Shared<MediaAsset>(record));
        MediaItem item = createMediaItem(record);
        const bool isAudio = record.kind == "audio";
        if (target == ImportTarget::overlay && !isAudio) {
            item.transform.scale = kOverlayScale;
            placeOn(getOrCreateOverlayTrack(project), std::move(item));
        } else if (target == ImportTarget::audio) {
            // A silent record gets no item here, though it has already been added to the media.
            if (!isSilentMedia(record)) placeOn(getOrCreateAudioTrack(project), std::move(item));
        } else if (isAudio) {
            placeOn(getOrCreateAudioTrack(project), std::move(item));
        } else {
            forMain.push_back(std::move(item));
        }
    }
    // One joint insertion keeps the import order and applies the midpoint rule for `at` once,
    // against the lane as it was.
    if (!forMain.empty())
        insertOnMainTrack(project, std::move(forMain), at);
    else if (const auto main = findMainTrack(project))
        packMainTrack(project.tracks[*main].write());
    return lastId;
}

} // namespace ruvo
