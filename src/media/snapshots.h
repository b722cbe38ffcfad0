#pragma once

// Small pictures of media: cover-fit snapshots, image thumbnails, the
// filmstrip of a video and their JPEG data URLs. Any thread.

#include "frame_cursor.h"

#include <optional>
#include <string>
#include <vector>

namespace ruvo {

// RFC 2397 data URL of the surface as JPEG; quality from 0 to 1.
std::string encodeJpegDataUrl(const QImage& surface, double quality = 0.7);

// Draws the picture centred on a black surface, scaled by the larger of the
// two ratios so that it fills it; transparent parts come out black.
void drawCover(QImage& surface, const QImage& picture);

// The 160 x 160 cover thumbnail of a decoded image, JPEG at quality 0.7.
std::string makeThumbnail(const QImage& image);

// Cover-fit snapshots of one video track at ascending times, drawn into one
// reused surface. Each result is valid until the next call.
class SnapshotReader {
  public:
    SnapshotReader(std::shared_ptr<const VideoReader> reader, int width, int height);
    // Whether the track gives a picture at all: its first one decodes.
    // Later calls to `at` walk on from there.
    bool firstPictureDecodes();
    // The frame shown at t drawn on the surface; nullptr when t is before
    // the first frame. Throws MediaError.
    const QImage* at(double t);

  private:
    std::shared_ptr<const VideoReader> m_reader;
    FrameCursor m_cursor;
    QImage m_surface;
};

// The tile times of a filmstrip: n = max(1, min(12, ceil(seconds))) tiles,
// tile i at firstTime + (i + 0.5) / n * seconds.
std::vector<double> filmstripTimes(double firstTime, double seconds);

// 96 x 96 tiles at JPEG quality 0.6; a time without a frame repeats the tile
// before it, or adds nothing when there is none yet. Nothing when no tile
// was made or anything failed.
std::optional<std::vector<std::string>> makeFilmstrip(std::shared_ptr<const VideoReader> reader,
                                                      double firstTime, double seconds);

} // namespace ruvo
