#include "frame_converter.h"

#include "filter_graph.h"
#include "media_error.h"
#include "tone_map.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

// Conversion threads: they hold no frames, only rows of the one in hand.
constexpr int kScaleThreads = 4;

} // namespace

FrameConverter::FrameConverter(const TrackInfo& track, QSize cover, ToneMapCache& toneMaps)
    : m_track(track), m_cover(cover), m_scale(kScaleThreads), m_toneMaps(toneMaps) {}

FrameConverter::~FrameConverter() = default;

// An RGB32 image over a buffer of the pool: the image's last copy hands the
// buffer back, so a walk through a clip reuses a few buffers instead of
// mapping fresh pages for every picture.
QImage FrameConverter::pooledImage(QSize size, AVBufferRef*& buffer) {
    const std::size_t bytes = paddedImageBytes(size);
    if (!m_pool || bytes != m_poolSize) {
        m_pool.reset(av_buffer_pool_init(bytes, nullptr));
        m_poolSize = bytes;
    }
    buffer = m_pool ? av_buffer_pool_get(m_pool.get()) : nullptr;
    if (!buffer) throw MediaError(ff::errorText(AVERROR(ENOMEM)));
    return imageOver(buffer, size, QImage::Format_RGB32);
}

// The stored picture in square pixels, scaled down to the cover when it is
// larger.
QSize FrameConverter::outputSize(const AVFrame& frame) const {
    const bool quarterTurn = m_track.rotation % 180 != 0;
    const int width = quarterTurn ? m_track.height : m_track.width;
    const int height = frame.height;
    if (!m_cover.isValid() || m_cover.isEmpty()) return {width, height};
    const QSize upright = quarterTurn ? QSize(height, width) : QSize(width, height);
    const double scale = std::max(static_cast<double>(m_cover.width()) / upright.width(),
                                  static_cast<double>(m_cover.height()) / upright.height());
    if (scale >= 1) return {width, height};
    return {std::max(1, static_cast<int>(std::ceil(width * scale))),
            std::max(1, static_cast<int>(std::ceil(height * scale)))};
}

QImage FrameConverter::convert(const AVFrame& frame) {
    const QSize size = outputSize(frame);
    AVBufferRef* buffer = nullptr;
    QImage image = pooledImage(size, buffer);
    if (isHdr(frame))
        toneMap(frame, image);
    else
        m_scale.run(frame, image, buffer);
    return image;
}

// Scaled to the output size and to R'G'B' first, so the tone map works only
// on the pixels drawn.
void FrameConverter::toneMap(const AVFrame& decoded, QImage& image) {
    const ff::Frame frame = withHdrTags(decoded);
    const std::shared_ptr<const ToneMap> toneMap = m_toneMaps.forPicture(*frame);
    if (!m_hdrScale || !m_hdrScale->fits(*frame) || m_hdrSize != image.size()) {
        const std::string chain =
            fmt::format("zscale=w={}:h={}:filter=bilinear:r=full,format={}", image.width(),
                        image.height(), av_get_pix_fmt_name(ToneMap::kInputFormat));
        m_hdrScale = std::make_unique<FilterGraph>(*frame, chain.c_str(), kScaleThreads);
        m_hdrSize = image.size();
    }
    toneMap->map(*m_hdrScale->run(*frame), image, kScaleThreads);
}

} // namespace ruvo
