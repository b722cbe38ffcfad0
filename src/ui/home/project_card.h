#pragma once

// What a project card on the home screen shows, read from the document
// alone: no media file is opened.

#include "document.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace ruvo {

struct ProjectCard {
    QString id;
    QString name;
    QString thumb;    // a JPEG or PNG data URL, or empty for the plain preview
    QString aspect;   // the aspect key of the canvas
    QString duration; // "m:ss" of the project's length
    QString updated;  // how long ago it was changed
};

// The thumb of the first media record, in the media map's order, that has
// one, as stored (the card shows it only if it is a picture of our own).
std::optional<std::string> cardThumb(const Project& project);

ProjectCard projectCard(const Project& project, const QDateTime& now);

} // namespace ruvo
