#pragma once

// Projects as the home screen lists them, made in memory for the scene tests
// and the screenshots: a canvas preset, a length, an age and media records
// with or without a thumbnail.

#include "factories.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <optional>

// A 160 x 160 JPEG data URL: a diagonal blend of two colours, as a picture.
inline std::string thumbDataUrl(const QColor& from, const QColor& to) {
    QImage image(160, 160, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 160, 160);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(255, 255, 255, 90));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(100, 60), 28, 28);
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 70);
    return "data:image/jpeg;base64," + jpeg.toBase64().toStdString();
}

struct SampleProject {
    std::string name;
    std::string aspect = "9:16";
    qint64 minutesAgo = 5;
    double seconds = 0; // the length, as one text item
    // Thumbs of the media records in order; nothing means a record without.
    std::vector<std::optional<std::string>> thumbs;
};

inline ruvo::Project sampleProject(const SampleProject& sample, const QDateTime& now) {
    const auto updated = now.toUTC().addSecs(-60 * sample.minutesAgo);
    const std::chrono::system_clock::time_point at{
        std::chrono::milliseconds(updated.toMSecsSinceEpoch())};
    ruvo::Project project = ruvo::createProject(sample.name, sample.aspect, at);
    for (const auto& thumb : sample.thumbs) {
        ruvo::MediaAsset asset;
        asset.id = ruvo::newId();
        asset.kind = "image";
        asset.path = "media/" + asset.id + ".jpg";
        asset.thumb = thumb;
        project.media.write().push_back({asset.id, std::move(asset)});
    }
    if (sample.seconds > 0)
        project.tracks[1].write().items.emplace_back(
            ruvo::createTextItem("hola", 0, sample.seconds * ruvo::kSecond));
    return project;
}
