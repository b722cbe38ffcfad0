/*
 * Gathers the distinct media of the project's audible items and opens them one at a time, each
 * answer starting the next request. One shared state object travels through the callbacks with the
 * list, the results so far and the reply. The chain ends at the first error, after the last media,
 * or without a reply once the context is gone.
 */
#include "audible_media.h"

#include "finders.h"

#include <QPointer>

#include <algorithm>
#include <memory>

namespace ruvo {

namespace {

// Holds copies of the media records, so the project need not outlive the call.
struct Opening {
    std::string projectId;
    // Media ids with their records, in order of first use.
    std::vector<std::pair<std::string, MediaAsset>> assets;
    OpenedMap opened;
    QPointer<QObject> context;
    Reply<OpenedMap> reply;
};

void openFrom(MediaSources& sources, const std::shared_ptr<Opening>& run, std::size_t index) {
    if (!run->context) return;
    // With nothing to open, this replies with an empty map before openAudibleMedia returns.
    if (index == run->assets.size()) return run->reply({std::move(run->opened), {}});
    const auto& [mediaId, asset] = run->assets[index];
    // The callback keeps a reference to sources, which must therefore outlive the chain.
    sources.openMedia(run->projectId, asset,
                      [&sources, run, index, mediaId](Outcome<OpenedPtr> outcome) {
                          if (!run->context) return;
                          if (!outcome.ok()) return run->reply({std::nullopt, outcome.error});
                          run->opened[mediaId] = *outcome.value;
                          openFrom(sources, run, index + 1);
                      });
}

} // namespace

void openAudibleMedia(MediaSources& sources, const Project& project, QObject* context,
                      Reply<OpenedMap> reply) {
    auto run = std::make_shared<Opening>();
    run->projectId = project.id;
    run->context = context;
    run->reply = std::move(reply);
    for (const MediaItem& item : audibleItems(project)) {
        const MediaAsset* asset = findMedia(project, item.mediaId);
        const bool seen =
            std::any_of(run->assets.begin(), run->assets.end(),
                        [&](const auto& entry) { return entry.first == item.mediaId; });
        // Items using A, B, A give A, B; an item whose media is not found is skipped, not
        // reported.
        if (asset && !seen) run->assets.emplace_back(item.mediaId, *asset);
    }
    openFrom(sources, run, 0);
}

} // namespace ruvo
