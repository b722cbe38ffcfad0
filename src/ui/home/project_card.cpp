/*
 * Builds the texts and picture source of a home card from a project already in memory, leaving
 * formatting to shared helpers.
 */
#include "project_card.h"

#include "factories.h"
#include "item_time.h"
#include "relative_time.h"
#include "stored_image.h"

namespace ruvo {

std::optional<std::string> cardThumb(const Project& project) {
    for (const auto& [key, asset] : *project.media)
        if (asset->thumb) return asset->thumb;
    return std::nullopt;
}

ProjectCard projectCard(const Project& project, const QDateTime& now) {
    const auto aspect = detectAspect(project);
    // The values are matched to ProjectCard's fields by position. All are QString, so a swapped
    // pair would still compile.
    return {QString::fromStdString(project.id),
            QString::fromStdString(project.name),
            storedImageSource(cardThumb(project).value_or(std::string())),
            QString::fromUtf8(aspect.data(), qsizetype(aspect.size())),
            QString::fromStdString(formatDuration(projectDuration(project))),
            relativeTimeLabel(QString::fromStdString(project.updatedAt), now)};
}

} // namespace ruvo
