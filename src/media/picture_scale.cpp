/*
 * Scales decoded frames straight into the memory of a QImage, which lies over a reference-counted
 * FFmpeg buffer. The buffer is sized by paddedImageBytes, wrapped by imageOver and then filled by
 * run; the first two have to agree on the row length, so both take it from rowBytes. The swscale
 * context is kept from one run to the next, and make replaces it when a property it was built for
 * changes.
 */
#include "picture_scale.h"

#include "media_error.h"

namespace ruvo {

namespace {

constexpr int kRowAlignment = 64;

// These formats imply full range by themselves, even when the frame's color_range is not set.
bool isYuvJ(int format) {
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
           format == AV_PIX_FMT_YUVJ444P || format == AV_PIX_FMT_YUVJ440P ||
           format == AV_PIX_FMT_YUVJ411P;
}

// A width of 100 needs 400 bytes, which is rounded up to 448.
int rowBytes(QSize size) {
    return FFALIGN(size.width() * 4, kRowAlignment);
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
        // Tags not listed above are also judged by size: 720x576 gives BT.601, 1280x720 gives
        // BT.709.
        break;
    }
    // Untagged: high definition is BT.709, standard definition BT.601.
    return frame.width >= 1280 || frame.height > 576 ? SWS_CS_ITU709 : SWS_CS_ITU601;
}

bool isFullRange(const AVFrame& frame) {
    return frame.color_range == AVCOL_RANGE_JPEG || isYuvJ(frame.format);
}

std::size_t paddedImageBytes(QSize size) {
    return static_cast<std::size_t>(rowBytes(size)) * size.height() + AV_INPUT_BUFFER_PADDING_SIZE;
}

// Takes over the caller's reference to `buffer`; a caller that needs the buffer beyond the image's
// life must hold another.
QImage imageOver(AVBufferRef* buffer, QSize size, QImage::Format format) {
    return QImage(
        buffer->data, size.width(), size.height(), rowBytes(size), format,
        [](void* held) {
            auto* owned = static_cast<AVBufferRef*>(held);
            av_buffer_unref(&owned);
        },
        buffer);
}

void PictureScale::run(const AVFrame& frame, const QImage& image, AVBufferRef* buffer) {
    // Only the frame form of the call spreads the rows over the context's
    // slice threads; the plain one converts on this thread alone.
    ff::Frame into = ff::makeFrame();
    // swscale allocates its own picture for a target without buffers, and the image would stay
    // unfilled. This extra reference goes with `into` and leaves the image's own in place.
    into->buf[0] = av_buffer_ref(buffer);
    if (!into->buf[0]) throw MediaError(ff::errorText(AVERROR(ENOMEM)));
    into->data[0] = buffer->data;
    into->linesize[0] = static_cast<int>(image.bytesPerLine());
    into->width = image.width();
    into->height = image.height();
    // On a little-endian machine a QImage pixel lies in memory as blue, green, red, alpha; the
    // fourth byte is ignored for RGB32.
    into->format = image.format() == QImage::Format_ARGB32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR0;
    // Matrix and range are compared too, since they can change between frames of the same size and
    // format.
    if (!m_context || QSize(frame.width, frame.height) != m_from ||
        QSize(into->width, into->height) != m_to || frame.format != m_format ||
        into->format != m_target || colourMatrixOf(frame) != m_matrix ||
        isFullRange(frame) != m_fullRange)
        make(frame, *into);
    ff::check(sws_scale_frame(m_context.get(), into.get(), &frame));
}

void PictureScale::make(const AVFrame& frame, const AVFrame& into) {
    m_context.reset(sws_alloc_context());
    SwsContext* scale = m_context.get();
    if (!scale) throw MediaError(ff::errorText(AVERROR(ENOMEM)));
    av_opt_set_int(scale, "srcw", frame.width, 0);
    av_opt_set_int(scale, "srch", frame.height, 0);
    av_opt_set_int(scale, "src_format", frame.format, 0);
    av_opt_set_int(scale, "dstw", into.width, 0);
    av_opt_set_int(scale, "dsth", into.height, 0);
    av_opt_set_int(scale, "dst_format", into.format, 0);
    av_opt_set_int(scale, "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(scale, "threads", m_threads, 0);
    // The options above have to be set before this call, which builds the scaler from them.
    ff::check(sws_init_context(scale, nullptr, nullptr));
    m_matrix = colourMatrixOf(frame);
    m_fullRange = isFullRange(frame);
    // swscale converts with BT.601 at video range unless told otherwise;
    // RGB comes out at full range.
    // RGB sources refuse the call and need none.
    const int* coefficients = sws_getCoefficients(m_matrix);
    // Brightness 0, with contrast and saturation at 1.0 in 16.16 fixed point (1 << 16), leaves the
    // picture's levels as they are.
    sws_setColorspaceDetails(scale, coefficients, m_fullRange ? 1 : 0, coefficients, 1, 0, 1 << 16,
                             1 << 16);
    // Together with the matrix and range, these are what run compares the next frame against.
    m_from = QSize(frame.width, frame.height);
    m_to = QSize(into.width, into.height);
    m_format = frame.format;
    m_target = into.format;
}

} // namespace ruvo
