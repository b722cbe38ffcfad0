#include "image_decode.h"

#include "input_file.h"
#include "media_error.h"
#include "picture_scale.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <libheif/heif.h>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

namespace {

// Threads that scale and convert a photo.
constexpr int kScaleThreads = 4;

// Room for a 16384 x 16384 picture with four bytes a pixel.
constexpr int kAllocationLimitMb = 1024;

// Far above any photo a camera or phone makes; a larger file is not read.
constexpr std::size_t kMaxFileBytes = 256 * 1024 * 1024;

// The file's bytes, read as host::InputFile reads them: a named pipe or a
// device in a photo's place fails at once instead of holding the thread.
std::string imageBytes(const std::filesystem::path& path) {
    try {
        return host::readWholeFile(path, kMaxFileBytes);
    } catch (const host::HostError& failure) {
        std::fprintf(stderr, "[medios] %s\n", failure.what());
        throw MediaError("No se pudo leer la imagen " + path.filename().string());
    }
}

// HEIF files say so in their first box; the name is not trusted.
bool looksLikeHeif(std::string_view bytes) {
    return bytes.size() >= 12 && heif_check_filetype(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                     12) == heif_filetype_yes_supported;
}

void checkHeif(heif_error error) {
    if (error.code != heif_error_Ok) throw MediaError(error.message);
}

template <auto Release> struct HeifReleaser {
    template <class T> void operator()(T* held) const { Release(held); }
};
using HeifContext = std::unique_ptr<heif_context, HeifReleaser<heif_context_free>>;
using HeifHandle = std::unique_ptr<heif_image_handle, HeifReleaser<heif_image_handle_release>>;
using HeifImage = std::unique_ptr<heif_image, HeifReleaser<heif_image_release>>;

// The colours the picture declares, as libheif reads them when it converts
// it itself: BT.601 at full range when it declares none.
void setColours(AVFrame& frame, const heif_image& image, const heif_image_handle& handle) {
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_get_nclx_color_profile(&image, &nclx).code != heif_error_Ok)
        heif_image_handle_get_nclx_color_profile(&handle, &nclx);
    frame.colorspace = AVCOL_SPC_SMPTE170M;
    frame.color_range = AVCOL_RANGE_JPEG;
    if (!nclx) return;
    const auto matrix = static_cast<AVColorSpace>(nclx->matrix_coefficients);
    if (matrix != AVCOL_SPC_UNSPECIFIED) frame.colorspace = matrix;
    frame.color_range = nclx->full_range_flag ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    heif_nclx_color_profile_free(nclx);
}

// The decoded planes as an FFmpeg picture that holds the image and points at
// its planes, in the layout the decoder gave (planar Y'CbCr, grey or RGB, 8
// to 16 bits); none for a layout FFmpeg has no format for. Held, not
// copied: swscale copies a picture that holds nothing.
std::optional<ff::Frame> planesOf(HeifImage held, const heif_image_handle& handle) {
    const heif_image& image = *held;
    const heif_colorspace space = heif_image_get_colorspace(&image);
    const heif_chroma chroma = heif_image_get_chroma_format(&image);
    const bool alpha = heif_image_has_channel(&image, heif_channel_Alpha) != 0;
    const char* sampling = chroma == heif_chroma_420   ? "420"
                           : chroma == heif_chroma_422 ? "422"
                           : chroma == heif_chroma_444 ? "444"
                                                       : nullptr;
    // The format's name without its depth, and the planes in its order.
    std::string name;
    std::vector<heif_channel> channels;
    if (space == heif_colorspace_YCbCr && sampling) {
        name = fmt::format("yuv{}{}p", alpha ? "a" : "", sampling);
        channels = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    } else if (space == heif_colorspace_monochrome) {
        name = "gray";
        channels = {heif_channel_Y};
    } else if (space == heif_colorspace_RGB && chroma == heif_chroma_444) {
        name = fmt::format("gbr{}p", alpha ? "a" : "");
        channels = {heif_channel_G, heif_channel_B, heif_channel_R};
    } else if (space == heif_colorspace_RGB && chroma == heif_chroma_interleaved_RGBA) {
        name = "rgba";
        channels = {heif_channel_interleaved};
    } else {
        return std::nullopt;
    }
    if (alpha && channels.size() == 3) channels.push_back(heif_channel_Alpha);
    const int bits = heif_image_get_bits_per_pixel_range(&image, channels[0]);
    if (bits > 8)
        name += fmt::format("{}{}", bits, std::endian::native == std::endian::little ? "le" : "be");
    const AVPixelFormat format = av_get_pix_fmt(name.c_str());
    if (format == AV_PIX_FMT_NONE) return std::nullopt;
    ff::Frame frame = ff::makeFrame();
    frame->format = format;
    frame->width = heif_image_get_primary_width(&image);
    frame->height = heif_image_get_primary_height(&image);
    for (std::size_t i = 0; i < channels.size(); ++i) {
        int stride = 0;
        frame->data[i] =
            const_cast<uint8_t*>(heif_image_get_plane_readonly(&image, channels[i], &stride));
        frame->linesize[i] = stride;
        if (!frame->data[i]) return std::nullopt;
    }
    setColours(*frame, image, handle);
    frame->buf[0] = av_buffer_create(
        reinterpret_cast<uint8_t*>(held.get()), 1,
        [](void*, uint8_t* data) { heif_image_release(reinterpret_cast<heif_image*>(data)); },
        nullptr, AV_BUFFER_FLAG_READONLY);
    if (!frame->buf[0]) throw MediaError("No hay memoria para la imagen HEIC");
    held.release();
    return frame;
}

HeifImage decodeHeifImage(const heif_image_handle& handle, heif_colorspace space,
                          heif_chroma chroma) {
    heif_image* raw = nullptr;
    checkHeif(heif_decode_image(&handle, &raw, space, chroma, nullptr));
    return HeifImage(raw);
}

// The picture at cappedSize: swscale scales and converts libheif's planes
// straight to the size kept, so a large photo is never held in full-size
// RGB. A layout swscale does not read comes from libheif as RGBA instead.
QImage decodeHeif(std::string_view bytes) {
    HeifContext context(heif_context_alloc());
    // The context reads the bytes in place; they outlive it.
    checkHeif(heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(),
                                                         nullptr));
    heif_image_handle* rawHandle = nullptr;
    checkHeif(heif_context_get_primary_image_handle(context.get(), &rawHandle));
    const HeifHandle handle(rawHandle);
    // A photo kept at its size comes as libheif shows it; a larger one as
    // Y'CbCr 4:2:0, as phones store their photos, since anything else is
    // converted at full size first (RGB takes twice the memory).
    const QSize full(heif_image_handle_get_width(handle.get()),
                     heif_image_handle_get_height(handle.get()));
    const bool shrinks = cappedSize(full) != full;
    std::optional<ff::Frame> planes = planesOf(
        decodeHeifImage(*handle, shrinks ? heif_colorspace_YCbCr : heif_colorspace_undefined,
                        shrinks ? heif_chroma_420 : heif_chroma_undefined),
        *handle);
    if (!planes)
        planes = planesOf(
            decodeHeifImage(*handle, heif_colorspace_RGB, heif_chroma_interleaved_RGBA), *handle);
    const AVFrame* frame = planes ? planes->get() : nullptr;
    if (!frame || frame->width <= 0 || frame->height <= 0)
        throw MediaError("La imagen HEIC no tiene píxeles");
    const QSize size = cappedSize(QSize(frame->width, frame->height));
    AVBufferRef* buffer = av_buffer_alloc(paddedImageBytes(size));
    if (!buffer) throw MediaError("No hay memoria para la imagen HEIC");
    const bool alpha = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format))->flags &
                       AV_PIX_FMT_FLAG_ALPHA;
    const QImage picture =
        imageOver(buffer, size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    PictureScale(kScaleThreads).run(*frame, picture, buffer);
    return picture;
}

} // namespace

QSize cappedSize(QSize size) {
    if (std::max(size.width(), size.height()) <= kLongestSide) return size;
    return size.scaled(kLongestSide, kLongestSide, Qt::KeepAspectRatio);
}

QImage decodeImage(const std::filesystem::path& path) {
    const std::string bytes = imageBytes(path);
    if (looksLikeHeif(bytes)) return decodeHeif(bytes);
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    // The format is told by the content, as for HEIF.
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // JPEG scales while it decodes; other formats decode whole first, so
    // Qt's 128 MB limit would refuse a 48 MP photo before it is scaled.
    reader.setAllocationLimit(kAllocationLimitMb);
    if (const QSize size = reader.size(); size.isValid() && cappedSize(size) != size)
        reader.setScaledSize(cappedSize(size));
    QImage image = reader.read();
    if (image.isNull())
        throw MediaError("No se pudo leer la imagen: " + reader.errorString().toStdString());
    return image;
}

} // namespace ruvo
