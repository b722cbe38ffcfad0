#pragma once

// A vertical project with something on every picked lane at 1 s: a 16:9
// picture on the main track, a square one on the overlay track and a title,
// for the stage's tests. `writeStageMedia` puts real image files where the
// project's media records say, so the project also plays.

#include "factories.h"
#include "finders.h"

#include <QImage>

#include <filesystem>
#include <string>

struct StageProject {
    ruvo::Project project;
    std::string clip, overlay, title;
};

inline ruvo::MediaAsset stageAsset(int width, int height) {
    ruvo::MediaAsset asset;
    asset.id = ruvo::newId();
    asset.kind = "image";
    asset.path = "media/" + asset.id + ".png";
    asset.width = width;
    asset.height = height;
    return asset;
}

inline StageProject stageProject() {
    StageProject made{ruvo::createProject("Escena", "9:16"), {}, {}, {}};
    ruvo::Project& p = made.project;
    const ruvo::MediaAsset video = stageAsset(1920, 1080);
    const ruvo::MediaAsset picture = stageAsset(1000, 1000);
    p.media.write().push_back({video.id, video});
    p.media.write().push_back({picture.id, picture});

    ruvo::MediaItem clip = ruvo::createMediaItem(video);
    clip.duration = 4 * ruvo::kSecond;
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

// Each media record's picture, a flat colour at its size, in the project
// folder under `projectsRoot`.
inline void writeStageMedia(const ruvo::Project& project, const std::filesystem::path& projectsRoot) {
    int shade = 0;
    for (const auto& [id, asset] : *project.media) {
        const auto file = projectsRoot / project.id / asset->path;
        std::filesystem::create_directories(file.parent_path());
        QImage picture(*asset->width, *asset->height, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(shade += 120, 160, 200));
        picture.save(QString::fromStdString(file.string()));
    }
}

inline const ruvo::Transform& transformOf(const ruvo::Project& project, const std::string& id) {
    return std::visit([](const auto& item) -> const ruvo::Transform& { return item.transform; },
                      *findItem(project, id)->item);
}
