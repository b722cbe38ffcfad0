#pragma once

// Pictures scaled and converted to 32-bit RGB by swscale, with the colours
// they declare: their own matrix and range, untagged HD as BT.709 and SD as
// BT.601, as players assume. Internal to the media module.

#include "ffmpeg.h"

#include <QImage>
#include <QSize>

#include <cstddef>

namespace ruvo {

// The swscale matrix (SWS_CS_*) a picture was encoded with.
int colourMatrixOf(const AVFrame& frame);
// Whether the picture uses the full 0 to 255 range rather than 16 to 235.
bool isFullRange(const AVFrame& frame);

// The bytes of a buffer for a 32-bit image of `size`. swscale's vector code
// writes whole blocks of pixels, up to 32 bytes past a row that is not a
// multiple of them, so rows are padded to 64 bytes and the buffer ends in
// FFmpeg's padding, as the library's own frames do; a tight buffer gets the
// heap beyond its last row overwritten.
std::size_t paddedImageBytes(QSize size);
// A 32-bit image of `size` over a buffer of paddedImageBytes; the image's
// last copy unrefs the buffer.
QImage imageOver(AVBufferRef* buffer, QSize size, QImage::Format format);

// One swscale context, remade when the pictures or the target change. Not
// shared between threads.
class PictureScale {
  public:
    explicit PictureScale(int threads) : m_threads(threads) {}

    // Scales and converts `frame` into `image`, made by imageOver over
    // `buffer`: Format_RGB32, or Format_ARGB32 to keep an alpha channel.
    // Throws MediaError.
    void run(const AVFrame& frame, const QImage& image, AVBufferRef* buffer);

  private:
    void make(const AVFrame& frame, const AVFrame& into);

    int m_threads;
    ff::Scale m_context;
    QSize m_from, m_to;
    int m_format = -1, m_target = -1, m_matrix = -1;
    bool m_fullRange = false;
};

} // namespace ruvo
