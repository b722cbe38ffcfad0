/*
 * Assembles a project step by step: a media record is registered first, its id is then used to
 * place items on lanes, and the result is wrapped as a snapshot. The lane helpers all end in
 * add(), which returns the new item's id so that a test can refer to it later. Times are in
 * microseconds.
 */
#pragma once

// Projects for the timeline's tests and benchmarks, built in memory: media
// records of each kind (with or without a filmstrip) and items on any lane.

#include "edit_ops.h"
#include "factories.h"
#include "finders.h"
#include "sample_projects.h"

#include <string>
#include <vector>

namespace ruvo::fixture {

inline constexpr Micros sec = kSecond;

inline TimedLook look(std::string id, Micros duration = 500000) {
    TimedLook look;
    look.id = std::move(id);
    look.duration = duration;
    return look;
}

// A real JPEG preview, made once.
inline const std::string& frame() {
    // A function-local static in an inline function, so the picture is encoded on the first call
    // and shared by all files that include this header.
    static const std::string jpeg = thumbDataUrl(QColor("#ff9a3c"), QColor("#6a1b9a"));
    return jpeg;
}

struct ProjectBuilder {
    Project project = createProject("Prueba");

    // Returns the new record's id, which the item helpers take. The path is only a name ending in
    // .mp4, whatever the kind; no file is written here. With stripFrames at 0 the strip stays
    // unset, otherwise it repeats the same picture that many times.
    std::string asset(std::string kind, std::optional<Micros> duration = std::nullopt,
                      int stripFrames = 0, std::optional<std::string> thumb = std::nullopt) {
        MediaAsset asset;
        asset.id = newId();
        asset.kind = std::move(kind);
        asset.path = "media/" + asset.id + ".mp4";
        asset.durationUs = duration;
        asset.thumb = std::move(thumb);
        if (stripFrames > 0)
            asset.strip = std::vector<std::string>(static_cast<std::size_t>(stripFrames), frame());
        project.media.write().emplace_back(asset.id, asset);
        return asset.id;
    }

    MediaItem media(const std::string& mediaId, Micros start, Micros duration) const {
        // The id must come from asset() on this builder, as the lookup result is dereferenced
        // directly. Start and duration then replace whatever createMediaItem chose.
        MediaItem item = createMediaItem(*findMedia(project, mediaId));
        item.start = start;
        item.duration = duration;
        return item;
    }

    // Appended as given; the main track is packed.
    std::string add(std::size_t track, Item item) {
        // Read before the item is moved into the lane below.
        const std::string id = std::visit([](const auto& x) { return x.id; }, item);
        Track& lane = project.tracks[track].write();
        lane.items.emplace_back(std::move(item));
        if (isMainTrack(lane)) packMainTrack(lane);
        return id;
    }
    std::string main(const std::string& mediaId, Micros duration) {
        // The start of 0 is a placeholder, because add() packs the main track after appending.
        return add(*findMainTrack(project), media(mediaId, 0, duration));
    }
    std::string overlay(const std::string& mediaId, Micros start, Micros duration) {
        return add(getOrCreateOverlayTrack(project), media(mediaId, start, duration));
    }
    std::string audio(const std::string& mediaId, Micros start, Micros duration) {
        return add(getOrCreateAudioTrack(project), media(mediaId, start, duration));
    }
    std::string text(std::string text, Micros start, Micros duration = 3 * sec) {
        // Relies on the project already having a text lane, while the overlay, audio and subtitle
        // helpers create theirs when needed.
        return add(*findTextTrack(project), createTextItem(std::move(text), start, duration));
    }
    std::string subtitle(std::string text, Micros start, Micros duration) {
        TextItem item = createTextItem(std::move(text), start, duration);
        item.isSubtitle = true;
        return add(getOrCreateSubtitlesTrack(project), std::move(item));
    }
    Snapshot snapshot() const { return Snapshot(project); }
};

} // namespace ruvo::fixture
