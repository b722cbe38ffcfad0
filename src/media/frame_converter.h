#pragma once

// Turns decoded pictures into RGB32 images in square pixels, as stored (the
// frame carries the turn that brings them upright), with the colours the
// stream declares (see picture_scale.h), and HDR (HLG or PQ) tone-mapped to
// SDR BT.709 at the size the picture comes out. One converter per frame
// sequence; not shared between threads. Internal to the media module.

#include "container.h"
#include "ffmpeg.h"
#include "picture_scale.h"

#include <QImage>
#include <QSize>

#include <memory>

namespace ruvo {

class FilterGraph;
class ToneMapCache;

class FrameConverter {
  public:
    // `cover`, when valid: pictures larger than it come scaled down to the
    // smallest size that still covers it, keeping their shape, so no work
    // goes into pixels that are only drawn small. `toneMaps`: the track's,
    // which outlives the converter.
    FrameConverter(const TrackInfo& track, QSize cover, ToneMapCache& toneMaps);
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // Throws MediaError.
    QImage convert(const AVFrame& frame);

  private:
    QSize outputSize(const AVFrame& frame) const;
    void toneMap(const AVFrame& frame, QImage& image);
    QImage pooledImage(QSize size, AVBufferRef*& buffer);

    struct PoolCloser {
        void operator()(AVBufferPool* pool) const { av_buffer_pool_uninit(&pool); }
    };

    const TrackInfo& m_track;
    QSize m_cover;
    PictureScale m_scale;
    // HDR: the picture's R'G'B' at the output size, then its tone map.
    std::unique_ptr<FilterGraph> m_hdrScale;
    QSize m_hdrSize;
    ToneMapCache& m_toneMaps;
    // Freed once the last image made from it is gone.
    std::unique_ptr<AVBufferPool, PoolCloser> m_pool;
    std::size_t m_poolSize = 0;
};

} // namespace ruvo
