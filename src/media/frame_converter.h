#pragma once

// Turns decoded pictures into upright RGB32 images in square pixels, with
// the colours the stream declares: its own matrix and range (untagged HD as
// BT.709 and SD as BT.601, as players assume), and HDR (HLG or PQ) tone-
// mapped to SDR BT.709 first. One converter per frame sequence; not shared
// between threads. Internal to the media module.

#include "container.h"
#include "ffmpeg.h"

#include <QImage>
#include <QSize>

#include <memory>

struct AVFilterGraph;

namespace ruvo {

// The swscale matrix (SWS_CS_*) a picture was encoded with.
int colourMatrixOf(const AVFrame& frame);
// Whether the picture uses the full 0 to 255 range rather than 16 to 235.
bool isFullRange(const AVFrame& frame);
// Whether the picture is HDR (HLG or PQ transfer) and needs tone mapping.
bool isHdr(const AVFrame& frame);

class FrameConverter {
  public:
    explicit FrameConverter(const TrackInfo& track);
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // Throws MediaError.
    QImage convert(const AVFrame& frame);

  private:
    struct ToneMap;
    const AVFrame& toneMapped(const AVFrame& frame);
    void makeScale(const AVFrame& frame, int width, int height);

    const TrackInfo& m_track;
    ff::Scale m_scale;
    QSize m_from;
    int m_format = -1;
    int m_matrix = -1;
    bool m_fullRange = false;
    std::unique_ptr<ToneMap> m_toneMap;
};

} // namespace ruvo
