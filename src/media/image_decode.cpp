#include "image_decode.h"

#include "input_file.h"
#include "media_error.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <libheif/heif.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace ruvo {

namespace {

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

QImage decodeHeif(std::string_view bytes) {
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                        heif_context_free);
    // The context reads the bytes in place; they outlive it.
    checkHeif(heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(),
                                                         nullptr));
    heif_image_handle* rawHandle = nullptr;
    checkHeif(heif_context_get_primary_image_handle(context.get(), &rawHandle));
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(
        rawHandle, heif_image_handle_release);
    heif_image* rawImage = nullptr;
    checkHeif(heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                                heif_chroma_interleaved_RGBA, nullptr));
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
    int stride = 0;
    const uint8_t* pixels =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!pixels || width <= 0 || height <= 0) throw MediaError("La imagen HEIC no tiene píxeles");
    return QImage(pixels, width, height, stride, QImage::Format_RGBA8888).copy();
}

} // namespace

QSize cappedSize(QSize size) {
    if (std::max(size.width(), size.height()) <= kLongestSide) return size;
    return size.scaled(kLongestSide, kLongestSide, Qt::KeepAspectRatio);
}

QImage decodeImage(const std::filesystem::path& path) {
    const std::string bytes = imageBytes(path);
    if (looksLikeHeif(bytes)) {
        const QImage image = decodeHeif(bytes);
        const QSize size = cappedSize(image.size());
        if (size == image.size()) return image;
        return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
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
