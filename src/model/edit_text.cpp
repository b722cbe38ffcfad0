/*
 * Builds text items and adds them to an existing text track; unlike the audio and overlay lanes, a
 * missing one is not created. A title stays at exactly t even if it overlaps others, while a
 * sticker goes through the free-place search.
 */
#include "edit_text.h"

#include "edit_free_track.h"
#include "factories.h"
#include "finders.h"

namespace ruvo {

std::optional<std::string> addTextItem(Project& project, std::string text, Micros t) {
    const auto track = findTextTrack(project);
    if (!track) return std::nullopt;
    TextItem item = createTextItem(std::move(text), t);
    std::string id = item.id;
    Track& texts = project.tracks[*track].write();
    texts.items.emplace_back(Item(std::move(item)));
    // The item was appended whatever its start, so the track must be sorted again.
    sortByStart(texts);
    return id;
}

std::optional<std::string> addStickerItem(Project& project, std::string emoji, Micros t) {
    const auto track = findTextTrack(project);
    if (!track) return std::nullopt;
    TextItem item = createTextItem(std::move(emoji), t);
    item.style.sticker = true;
    item.style.size = 0.09;
    item.style.bold = false;
    item.style.stroke.reset();
    item.transform.y = -0.2;
    std::string id = item.id;
    placeOnFreeTrack(project.tracks[*track].write(), Item(std::move(item)), t);
    return id;
}

} // namespace ruvo
