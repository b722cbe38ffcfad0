#pragma once

// What the editor screen writes about the project: its time displays, its
// meta line, the media bin's labels and the information view. Pure
// functions of the document.

#include "document.h"

#include <QString>
#include <QVariantList>

#include <optional>
#include <string>

namespace ruvo {

// Whole minutes and whole seconds, both truncated and two digits wide
// ("01:05" for 65.9 s); a negative time shows as "00:00".
QString clockText(Micros t);

// The aspect label and the duration joined: "9:16 · 1:06".
QString projectMetaLine(const Project& project);

// "Video", "Foto" or "Audio".
QString kindName(const std::string& kind);

// The media bin's tiles in the order of the media table: assetId, kind, kindName,
// thumb (a data URL or ""), durationText ("" without a duration).
QVariantList binTiles(const Project& project);

// The information view: a heading, rows of {label, value} and a note, for
// the selected item or, without one, for the project.
struct InfoView {
    QString heading;
    QVariantList rows;
    QString note;
};
InfoView infoView(const Project& project, const std::optional<std::string>& selectedId);

} // namespace ruvo
