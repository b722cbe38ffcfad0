#pragma once

// A vertical project with something on every picked lane at 1 s: a 16:9
// video on the main track, a square picture on the overlay track and a
// title, for the stage's tests and benchmark.

#include "factories.h"
#include "finders.h"

#include <string>

struct StageProject {
    ruvo::Project project;
    std::string clip, overlay, title;
};

inline ruvo::MediaAsset stageAsset(std::string kind, int width, int height) {
    ruvo::MediaAsset asset;
    asset.id = ruvo::newId();
    asset.kind = std::move(kind);
    asset.path = "media/" + asset.id;
    asset.width = width;
    asset.height = height;
    asset.durationUs = 4 * ruvo::kSecond;
    return asset;
}

inline StageProject stageProject() {
    StageProject made{ruvo::createProject("Escena", "9:16"), {}, {}, {}};
    ruvo::Project& p = made.project;
    const ruvo::MediaAsset video = stageAsset("video", 1920, 1080);
    const ruvo::MediaAsset picture = stageAsset("image", 1000, 1000);
    p.media.write().push_back({video.id, video});
    p.media.write().push_back({picture.id, picture});

    ruvo::MediaItem clip = ruvo::createMediaItem(video);
    made.clip = clip.id;
    p.tracks[*ruvo::findMainTrack(p)].write().items.emplace_back(ruvo::Item(clip));

    ruvo::MediaItem overlay = ruvo::createMediaItem(picture);
    overlay.duration = 4 * ruvo::kSecond;
    overlay.transform.x = 0.3;
    overlay.transform.scale = 0.5;
    made.overlay = overlay.id;
    const std::size_t track = ruvo::getOrCreateOverlayTrack(p);
    p.tracks[track].write().items.emplace_back(ruvo::Item(overlay));

    ruvo::TextItem title = ruvo::createTextItem("Hola mundo", 0, 4 * ruvo::kSecond);
    made.title = title.id;
    p.tracks[*ruvo::findTextTrack(p)].write().items.emplace_back(ruvo::Item(title));
    return made;
}

inline const ruvo::Transform& transformOf(const ruvo::Project& project, const std::string& id) {
    return std::visit([](const auto& item) -> const ruvo::Transform& { return item.transform; },
                      *findItem(project, id)->item);
}
