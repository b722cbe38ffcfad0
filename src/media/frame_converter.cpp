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
// The row alignment of converted pictures, in bytes: room for swscale's
// widest writes.
constexpr int kRowAlignment = 64;

bool isYuvJ(int format) {
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
           format == AV_PIX_FMT_YUVJ444P || format == AV_PIX_FMT_YUVJ440P ||
           format == AV_PIX_FMT_YUVJ411P;
}

} // namespace

int colourMatrixOf(const AVFrame& frame) {
    switch (frame.colorspace) {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_FCC:
        return SWS_CS_FCC;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        return SWS_CS_ITU601;
    case AVCOL_SPC_SMPTE240M:
        return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
    default:
        break;
    }
    // Untagged: high definition is BT.709, standard definition BT.601.
    return frame.width >= 1280 || frame.height > 576 ? SWS_CS_ITU709 : SWS_CS_ITU601;
}

bool isFullRange(const AVFrame& frame) {
    return frame.color_range == AVCOL_RANGE_JPEG || isYuvJ(frame.format);
}

FrameConverter::FrameConverter(const TrackInfo& track, QSize cover, ToneMapCache& toneMaps)
    : m_track(track), m_cover(cover), m_toneMaps(toneMaps) {}

FrameConverter::~FrameConverter() = default;

// An RGB32 image over a buffer of the pool: the image's last copy hands the
// buffer back, so a walk through a clip reuses a few buffers instead of
// mapping fresh pages for every picture. swscale's vector code writes whole
// blocks of pixels, up to 32 bytes past a row that is not a multiple of
// them, so rows are padded to 64 bytes and the buffer ends in FFmpeg's
// padding, as the library's own frames do; a tight buffer gets the heap
// beyond its last row overwritten.
QImage FrameConverter::pooledImage(QSize size, AVBufferRef*& buffer) {
    const int stride = FFALIGN(size.width() * 4, kRowAlignment);
    const std::size_t bytes =
        static_cast<std::size_t>(stride) * size.height() + AV_INPUT_BUFFER_PADDING_SIZE;
    if (!m_pool || bytes != m_poolSize) {
        m_pool.reset(av_buffer_pool_init(bytes, nullptr));
        m_poolSize = bytes;
    }
    buffer = m_pool ? av_buffer_pool_get(m_pool.get()) : nullptr;
    if (!buffer) throw MediaError(ff::errorText(AVERROR(ENOMEM)));
    return QImage(
        buffer->data, size.width(), size.height(), stride, QImage::Format_RGB32,
        [](void* held) {
            auto* owned = static_cast<AVBufferRef*>(held);
            av_buffer_unref(&owned);
        },
        buffer);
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
    if (isHdr(frame)) {
        toneMap(frame, image);
        return image;
    }
    // Only the frame form of the call spreads the rows over the context's
    // slice threads; the plain one converts on this thread alone.
    ff::Frame target = ff::makeFrame();
    target->buf[0] = av_buffer_ref(buffer);
    if (!target->buf[0]) throw MediaError(ff::errorText(AVERROR(ENOMEM)));
    target->data[0] = buffer->data;
    target->linesize[0] = static_cast<int>(image.bytesPerLine());
    target->width = size.width();
    target->height = size.height();
    target->format = AV_PIX_FMT_BGR0;
    m_scale.run(frame, *target);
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

void FrameConverter::Scale::run(const AVFrame& frame, AVFrame& into) {
    if (!context || QSize(frame.width, frame.height) != from ||
        QSize(into.width, into.height) != to || frame.format != format || into.format != target ||
        colourMatrixOf(frame) != matrix || isFullRange(frame) != fullRange)
        make(frame, into);
    ff::check(sws_scale_frame(context.get(), &into, &frame));
}

void FrameConverter::Scale::make(const AVFrame& frame, const AVFrame& into) {
    context.reset(sws_alloc_context());
    SwsContext* scale = context.get();
    if (!scale) throw MediaError(ff::errorText(AVERROR(ENOMEM)));
    av_opt_set_int(scale, "srcw", frame.width, 0);
    av_opt_set_int(scale, "srch", frame.height, 0);
    av_opt_set_int(scale, "src_format", frame.format, 0);
    av_opt_set_int(scale, "dstw", into.width, 0);
    av_opt_set_int(scale, "dsth", into.height, 0);
    av_opt_set_int(scale, "dst_format", into.format, 0);
    av_opt_set_int(scale, "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(scale, "threads", kScaleThreads, 0);
    ff::check(sws_init_context(scale, nullptr, nullptr));
    matrix = colourMatrixOf(frame);
    fullRange = isFullRange(frame);
    // swscale converts with BT.601 at video range unless told otherwise;
    // RGB comes out at full range.
    // RGB sources refuse the call and need none.
    const int* coefficients = sws_getCoefficients(matrix);
    sws_setColorspaceDetails(scale, coefficients, fullRange ? 1 : 0, coefficients, 1, 0, 1 << 16,
                             1 << 16);
    from = QSize(frame.width, frame.height);
    to = QSize(into.width, into.height);
    format = frame.format;
    target = into.format;
}

} // namespace ruvo
