/*
 * Turns a project into the Spanish strings and rows that the editor shows. The meta line and the
 * information view both take the aspect from detectAspect and the length from projectDuration, but
 * the first formats the length with formatDuration and the second with clockText. Tiles and rows
 * leave as QVariantMap entries, whose string keys are what the reader looks values up by. Nothing
 * is kept between calls, so the texts must be asked for again once the project or the selection
 * changes.
 */
#include "editor_texts.h"

#include "factories.h"
#include "finders.h"
#include "item_time.h"
#include "stored_image.h"

#include <QLocale>
#include <QVariantMap>

#include <cmath>

namespace ruvo {

// The width of 2 is a minimum and there is no hours part, so 3725 s gives "62:05" and 6000 s gives
// "100:00".
QString clockText(Micros t) {
    const long long seconds = t < 0 ? 0 : static_cast<long long>(std::floor(t / kSecond));
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString projectMetaLine(const Project& project) {
    return QString::fromUtf8(detectAspect(project).data(),
                             qsizetype(detectAspect(project).size())) +
           QStringLiteral(" · ") + QString::fromStdString(formatDuration(projectDuration(project)));
}

// A kind other than "image" and "audio" falls through to "Video".
QString kindName(const std::string& kind) {
    if (kind == "image") return QStringLiteral("Foto");
    if (kind == "audio") return QStringLiteral("Audio");
    return QStringLiteral("Video");
}

QVariantList binTiles(const Project& project) {
    QVariantList tiles;
    for (const auto& [id, asset] : *project.media) {
        tiles.append(QVariantMap{
            {QStringLiteral("assetId"), QString::fromStdString(id)},
            {QStringLiteral("kind"), QString::fromStdString(asset->kind)},
            {QStringLiteral("kindName"), kindName(asset->kind)},
            {QStringLiteral("thumb"), storedImageSource(asset->thumb.value_or(""))},
            {QStringLiteral("durationText"),
             asset->durationUs ? QString::fromStdString(formatDuration(*asset->durationUs))
                               : QString()},
        });
    }
    return tiles;
}

namespace {

QVariantMap row(const QString& label, const QString& value) {
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

// Gives the fewest digits that read back as the same double, so 1.5 shows as "1.5" and 2.0 as "2".
QString shortest(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

InfoView infoView(const Project& project, const std::optional<std::string>& selectedId) {
    // An id that findItem can't find ends up like no selection, and the project's own rows are
    // shown.
    const auto at = selectedId ? findItem(project, *selectedId) : std::nullopt;
    if (!at) {
        const QString aspect = QString::fromUtf8(detectAspect(project).data(),
                                                 qsizetype(detectAspect(project).size()));
        return {QStringLiteral("Proyecto"),
                {row(QStringLiteral("Formato"), aspect),
                 row(QStringLiteral("Tamaño"), QStringLiteral("%1×%2")
                                                   .arg(project.canvas.width)
                                                   .arg(project.canvas.height)),
                 row(QStringLiteral("Duración"), clockText(projectDuration(project)))},
                QStringLiteral("Selecciona un clip en el timeline para ver sus ajustes.")};
    }
    const Item& item = *at->item;
    InfoView view;
    view.note = QStringLiteral("Usa la barra de herramientas para ajustar este clip.");
    view.rows = {row(QStringLiteral("Inicio"), clockText(itemStart(item))),
                 row(QStringLiteral("Duración"),
                     QString::number(itemDuration(item) / kSecond, 'f', 1) + QStringLiteral(" s"))};
    // Text items leave here with only start and duration, since speed and volume are read from the
    // MediaItem.
    const MediaItem* media = std::get_if<MediaItem>(&item);
    if (!media) {
        view.heading = QStringLiteral("Texto");
        return view;
    }
    const MediaAsset* asset = findMedia(project, media->mediaId);
    view.heading = kindName(asset ? asset->kind : "video");
    view.rows.append(row(QStringLiteral("Velocidad"), shortest(speedFactor(*media)) + "x"));
    // Rounded rather than truncated: a volume of 0.29 times 100 can land just under 29 and would
    // otherwise show as 28%.
    view.rows.append(row(QStringLiteral("Volumen"),
                         QString::number(std::lround(media->volume * 100)) + "%"));
    return view;
}

} // namespace ruvo
