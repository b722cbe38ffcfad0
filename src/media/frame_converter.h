#pragma once

// Turns decoded pictures into RGB32 images in square pixels, as stored (the
// frame carries the turn that brings them upright), with the colours the
// stream declares: its own matrix and range (untagged HD as BT.709 and SD as
// BT.601, as players assume), and HDR (HLG or PQ) tone-mapped to SDR BT.709
// first. One converter per frame sequence; not shared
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
    // `cover`, when valid: pictures larger than it come scaled down to the
    // smallest size that still covers it, keeping their shape, so no work
    // goes into pixels that are only drawn small.
    FrameConverter(const TrackInfo& track, QSize cover);
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // Throws MediaError.
    QImage convert(const AVFrame& frame);

  private:
    struct ToneMap;
    const AVFrame& toneMapped(const AVFrame& frame);
    void makeScale(const AVFrame& frame, int width, int height);
    QImage pooledImage(int width, int height, AVBufferRef*& buffer);

    struct PoolCloser {
        void operator()(AVBufferPool* pool) const { av_buffer_pool_uninit(&pool); }
    };

    const TrackInfo& m_track;
    QSize m_cover;
    ff::Scale m_scale;
    QSize m_from;
    int m_format = -1;
    int m_matrix = -1;
    bool m_fullRange = false;
    std::unique_ptr<ToneMap> m_toneMap;
    // Freed once the last image made from it is gone.
    std::unique_ptr<AVBufferPool, PoolCloser> m_pool;
    std::size_t m_poolSize = 0;
};

} // namespace ruvo
