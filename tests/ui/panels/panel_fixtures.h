#pragma once

// A project with one item of every kind the tool bar and panels tell apart:
// two videos on the main track, a photo after them, a video without sound on
// the overlay lane, an audio file on the audio lane, a text, a sticker and a
// subtitle. Items are found by their ids.

#include "factories.h"
#include "finders.h"

#include <string>

namespace fixtures {

inline ruvo::MediaAsset asset(std::string id, std::string kind, ruvo::Micros duration,
                              bool hasAudio = true) {
    ruvo::MediaAsset media;
    media.id = std::move(id);
    media.kind = std::move(kind);
    media.path = "media/" + media.id;
    if (media.kind != "image") media.durationUs = duration;
    media.width = 1920;
    media.height = 1080;
    media.hasAudio = media.kind == "image" ? std::nullopt : std::optional<bool>(hasAudio);
    return media;
}

inline ruvo::MediaItem media(const ruvo::MediaAsset& asset, std::string id, ruvo::Micros start,
                             ruvo::Micros duration) {
    ruvo::MediaItem item = ruvo::createMediaItem(asset);
    item.id = std::move(id);
    item.start = start;
    item.duration = duration;
    return item;
}

inline ruvo::TextItem text(std::string id, ruvo::Micros start) {
    ruvo::TextItem item = ruvo::createTextItem("hola", start, 2 * ruvo::kSecond);
    item.id = std::move(id);
    return item;
}

inline std::size_t trackOf(ruvo::Project& project, std::string_view kind) {
    for (std::size_t i = 0; i < project.tracks.size(); ++i)
        if (project.tracks[i]->kind == kind && !project.tracks[i]->subtitles) return i;
    if (kind == "overlay") return ruvo::getOrCreateOverlayTrack(project);
    return ruvo::getOrCreateAudioTrack(project);
}

inline ruvo::Project everyKind() {
    using ruvo::kSecond;
    ruvo::Project project = ruvo::createProject("Prueba");
    const auto video = asset("video", "video", 4 * kSecond);
    const auto silent = asset("silent", "video", 4 * kSecond, false);
    const auto photo = asset("photo", "image", 0);
    const auto song = asset("song", "audio", 10 * kSecond);
    for (const auto& m : {video, silent, photo, song}) project.media.write().push_back({m.id, m});

    auto& main = project.tracks[trackOf(project, "main")].write().items;
    main.emplace_back(media(video, "v1", 0, 2 * kSecond));
    main.emplace_back(media(video, "v2", 2 * kSecond, 3 * kSecond));
    main.emplace_back(media(photo, "p1", 5 * kSecond, 3 * kSecond));
    project.tracks[trackOf(project, "overlay")].write().items.emplace_back(
        media(silent, "o1", 0, 2 * kSecond));
    project.tracks[trackOf(project, "audio")].write().items.emplace_back(
        media(song, "a1", 0, 10 * kSecond));
    // A video placed on the audio lane counts as audio.
    project.tracks[trackOf(project, "audio")].write().items.emplace_back(
        media(video, "a2", 10 * kSecond, 2 * kSecond));

    auto& texts = project.tracks[trackOf(project, "text")].write().items;
    texts.emplace_back(text("t1", 0));
    ruvo::TextItem sticker = text("s1", 3 * kSecond);
    sticker.text = "🔥";
    sticker.style.sticker = true;
    texts.emplace_back(sticker);
    ruvo::TextItem subtitle = text("sub1", 0);
    subtitle.isSubtitle = true;
    project.tracks[ruvo::getOrCreateSubtitlesTrack(project)].write().items.emplace_back(subtitle);
    return project;
}

} // namespace fixtures
