/*
 * Chooses the tool bar's entries from the selected item, its asset and its track, and returns them
 * as maps for the interface. The selection leads to one of four lists: nothing, text, audio, or a
 * video or photo clip. They all pass through listed(), which applies the playback rule in one
 * place.
 */
#include "interim_tools.h"

#include "finders.h"
#include "item_time.h"

#include <QVariantMap>

namespace ruvo {

namespace {

// The id and icon pointers are not owned; they point at string literals, which outlive the list.
struct Tool {
    const char* id;
    const char* icon;
    QString label;
    bool enabled = true;
};

QVariantList listed(const std::vector<Tool>& tools, bool playing) {
    QVariantList list;
    for (const Tool& tool : tools)
        list.append(QVariantMap{{QStringLiteral("id"), QString::fromLatin1(tool.id)},
                                {QStringLiteral("icon"), QString::fromLatin1(tool.icon)},
                                {QStringLiteral("label"), tool.label},
                                {QStringLiteral("enabled"), tool.enabled && !playing}});
    return list;
}

} // namespace

QVariantList interimTools(const Project& project, const std::optional<std::string>& selectedId,
                          bool playing) {
    const auto at = selectedId ? findItem(project, *selectedId) : std::nullopt;
    const Tool split{"split", "scissors", QStringLiteral("Dividir")};
    const Tool dup{"dup", "copy", QStringLiteral("Duplicar")};
    const Tool del{"del", "trash", QStringLiteral("Borrar")};
    if (!at) {
        // In a project of zero length Editar and Superponer are shown but disabled, while the
        // other three stay usable.
        const bool hasClips = projectDuration(project) > 0;
        return listed({{"edit", "scissors", QStringLiteral("Editar"), hasClips},
                       {"text", "type", QStringLiteral("Texto")},
                       {"sticker", "sticker", QStringLiteral("Stickers")},
                       {"overlay", "overlay", QStringLiteral("Superponer"), hasClips},
                       {"add", "plus", QStringLiteral("Agregar")}},
                      playing);
    }
    if (const TextItem* text = std::get_if<TextItem>(at->item)) {
        std::vector<Tool> tools;
        if (!text->style.sticker.value_or(false))
            tools.push_back({"editText", "edit", QStringLiteral("Editar")});
        tools.insert(tools.end(), {split, dup, del});
        return listed(tools, playing);
    }
    // What is not a TextItem has to be a MediaItem here; std::get throws on another alternative.
    const MediaItem& media = std::get<MediaItem>(*at->item);
    const MediaAsset* asset = findMedia(project, media.mediaId);
    // The track counts as well as the asset: a video placed on an audio track gets the audio
    // tools, without extract and freeze.
    const bool audio = (asset && asset->kind == "audio") || project.tracks[at->track]->kind == "audio";
    const bool photo = asset && asset->kind == "image";
    // Both forms share the id "mute", so the command is one toggle and only icon and label change.
    // Only a volume of exactly 0 offers the sound back.
    const Tool mute = media.volume == 0 ? Tool{"mute", "volume", QStringLiteral("Con sonido")}
                                        : Tool{"mute", "mute", QStringLiteral("Silenciar")};
    if (audio) return listed({split, mute, dup, del}, playing);
    std::vector<Tool> tools{split};
    // A clip whose asset can't be found is treated as a video that may have sound, so the tool
    // stays.
    if (!photo && !(asset && asset->hasAudio == false))
        tools.push_back({"extract", "extract", QStringLiteral("Extraer audio")});
    // A video with sound ends up with split, extract, freeze, mute, dup, del; a photo with just
    // split, dup, del.
    if (!photo) tools.insert(tools.end(), {{"freeze", "freeze", QStringLiteral("Congelar")}, mute});
    tools.insert(tools.end(), {dup, del});
    return listed(tools, playing);
}

} // namespace ruvo
