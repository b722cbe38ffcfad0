/*
 * Makes small JPEG pictures from decoded images and video tracks. For video, a SnapshotReader
 * seeks its cursor to a time, draws the frame over its one surface and hands out a pointer to it,
 * so callers encode each picture before asking for the next. Filmstrips ask for their times in
 * ascending order, which lets one cursor serve all the tiles.
 */
#include "snapshots.h"

#include "frame_cursor.h"
#include "media_error.h"

#include <QBuffer>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ruvo {

std::string encodeJpegDataUrl(const QImage& surface, double quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Qt counts quality from 0 to 100, so 0.7 becomes 70; the clamp keeps a negative value from
    // selecting Qt's default, -1.
    const int percent = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
    if (!surface.save(&buffer, "JPEG", percent))
        throw MediaError("No se pudo codificar la imagen en JPEG");
    return "data:image/jpeg;base64," + bytes.toBase64().toStdString();
}

void drawCover(QImage& surface, const QImage& picture) {
    surface.fill(Qt::black);
    if (picture.isNull()) return;
    // For 1920 x 1080 on 160 x 160 the ratios are 0.083 and 0.148; the larger gives about 284 x
    // 160, drawn from x = -62 so that both sides are cropped equally.
    const double scale = std::max(static_cast<double>(surface.width()) / picture.width(),
                                  static_cast<double>(surface.height()) / picture.height());
    const double width = picture.width() * scale;
    const double height = picture.height() * scale;
    // Qt's smooth scaling averages areas; drawImage alone would only
    // interpolate, which aliases when shrinking by more than 2x.
    const QImage scaled =
        picture.scaled(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)),
                       Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&surface);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(
        QRectF((surface.width() - width) / 2, (surface.height() - height) / 2, width, height),
        scaled);
}

std::string makeThumbnail(const QImage& image) {
    QImage surface(160, 160, QImage::Format_RGB32);
    drawCover(surface, image);
    return encodeJpegDataUrl(surface, 0.7);
}

// The cursor is built from m_reader, not from the moved-out parameter, so m_reader must stay
// declared before m_cursor.
SnapshotReader::SnapshotReader(std::shared_ptr<const VideoReader> reader, int width, int height)
    : m_reader(std::move(reader)), m_cursor(m_reader, QSize(width, height)),
      m_surface(width, height, QImage::Format_RGB32) {}

bool SnapshotReader::firstPictureDecodes() {
    try {
        // Before the first frame, a cursor gives that first frame.
        return m_cursor.seekExact(0) != nullptr;
    } catch (const MediaError& failure) {
        std::fprintf(stderr, "[medios] ninguna imagen de %s se decodifica: %s\n",
                     m_reader->container()->path().c_str(), failure.what());
        return false;
    }
}

const QImage* SnapshotReader::at(double t) {
    const FramePtr frame = m_cursor.seekExact(t);
    // A time before the first frame still gets that first frame from the cursor, so its timestamp
    // has to be compared with t.
    if (!frame || frame->timestamp > t + FrameCursor::kTolerance) return nullptr;
    drawCover(m_surface, frame->upright());
    return &m_surface;
}

std::vector<double> filmstripTimes(double firstTime, double seconds) {
    // 3.2 s gives 4 tiles, at 0.4, 1.2, 2.0 and 2.8 past firstTime; 60 s is capped at 12 tiles, 5
    // s apart; zero length gives one tile at firstTime.
    const int count = std::max(1, std::min(12, static_cast<int>(std::ceil(seconds))));
    std::vector<double> times;
    for (int i = 0; i < count; ++i)
        times.push_back(firstTime + (i + 0.5) / count * seconds);
    return times;
}

std::optional<std::vector<std::string>> makeFilmstrip(std::shared_ptr<const VideoReader> reader,
                                                      double firstTime, double seconds) {
    if (!reader) return std::nullopt;
    try {
        SnapshotReader snapshots(std::move(reader), 96, 96);
        std::vector<std::string> tiles;
        for (const double t : filmstripTimes(firstTime, seconds)) {
            if (const QImage* surface = snapshots.at(t))
                tiles.push_back(encodeJpegDataUrl(*surface, 0.6));
            else if (!tiles.empty())
                tiles.push_back(tiles.back());
        }
        if (tiles.empty()) return std::nullopt;
        return tiles;
    } catch (const MediaError&) {
        // A failure partway also drops the tiles already made.
        return std::nullopt;
    }
}

} // namespace ruvo
