/*
 * Edits and reads the subtitles of a project in place. Subtitles are found by a flag on the track,
 * not by name or position, and restyling, moving and reading all work on the first flagged track.
 * Nothing is stored here between calls.
 */
#include "subtitle_edits.h"

#include "caption_building.h"
#include "finders.h"

#include <algorithm>

namespace ruvo::captions {

namespace {

bool isSubtitles(const Track& track) {
    // A track without the flag counts as not being subtitles.
    return track.subtitles.value_or(false);
}

template <class Change> void eachSubtitle(Project& project, const Change& change) {
    const auto found = std::find_if(project.tracks.begin(), project.tracks.end(),
                                    [](const Shared<Track>& track) { return isSubtitles(*track); });
    if (found == project.tracks.end()) return;
    // Items are tested through read access; write() is called only on the text items that change.
    for (auto& item : found->write().items)
        if (std::holds_alternative<TextItem>(*item)) change(std::get<TextItem>(item.write()));
}

} // namespace

void installSubtitles(Project& project, const std::vector<TextItem>& items) {
    // The call may add a track, so the reference is taken from the index it returns. An empty list
    // leaves an empty track behind.
    Track& track = project.tracks[getOrCreateSubtitlesTrack(project)].write();
    track.items.clear();
    for (const TextItem& item : items)
        track.items.emplace_back(Item{item});
}

void restyleSubtitles(Project& project, std::string_view preset) {
    eachSubtitle(project, [preset](TextItem& item) { applyCaptionPreset(item, preset); });
}

void repositionSubtitles(Project& project, double y) {
    eachSubtitle(project, [y](TextItem& item) { item.transform.y = y; });
}

void deleteSubtitles(Project& project) {
    std::erase_if(project.tracks, [](const Shared<Track>& track) { return isSubtitles(*track); });
}

// The pointers lead into the project and must not outlive a change to its items.
std::vector<const TextItem*> subtitleItems(const Project& project) {
    std::vector<const TextItem*> items;
    for (const auto& track : project.tracks) {
        if (!isSubtitles(*track)) continue;
        for (const auto& item : track->items)
            if (const auto* text = std::get_if<TextItem>(&*item)) items.push_back(text);
        // Stops at the first flagged track even when it holds no text, matching eachSubtitle().
        break;
    }
    return items;
}

bool hasSoundMedia(const Project& project) {
    return std::any_of(project.media->begin(), project.media->end(), [](const auto& entry) {
        const MediaAsset& media = *entry.second;
        // A video whose sound is unknown counts as silent.
        return media.kind == "audio" || (media.kind == "video" && media.hasAudio.value_or(false));
    });
}

} // namespace ruvo::captions
